#pragma once
// Shared set-up of the wrap modules: effective border width and the framed output.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing::detail {

// A border is never wider than the picture's width or height.
inline uint32_t effective_wrap(const image::RgbImage& img, uint32_t wrap_px) {
    return std::min({wrap_px, img.width, img.height});
}

// Output of (w + 2k) x (h + 2k), uninitialised border, source copied to (k, k).
inline image::RgbImage framed(const image::RgbImage& src, uint32_t k) {
    image::RgbImage out(src.width + 2 * k, src.height + 2 * k);
    for (uint32_t y = 0; y < src.height; ++y) std::memcpy(out.at(k, y + k), src.row(y), src.stride());
    return out;
}

// The picture inside a frame whose border is k wide.
inline image::RgbView picture_of(const image::RgbView& frame, uint32_t k) {
    return image::sub_view(frame, k, k, frame.width - 2 * k, frame.height - 2 * k);
}

}  // namespace vrl::processing::detail
