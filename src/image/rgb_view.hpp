#pragma once
// A rectangle of RGB8 pixels inside a larger buffer: the picture or the frame inside the sheet,
// so that steps can write into the sheet where their pixels end up instead of into copies.
#include <cstddef>
#include <cstdint>

#include "image/rgb_image.hpp"

namespace vrl::image {

struct RgbView {
    uint8_t* data = nullptr;  // pixel (0, 0)
    size_t stride = 0;        // bytes from one row to the next
    uint32_t width = 0;
    uint32_t height = 0;

    uint8_t* row(uint32_t y) const { return data + y * stride; }
    uint8_t* at(uint32_t x, uint32_t y) const { return row(y) + static_cast<size_t>(x) * 3; }
    size_t row_bytes() const { return static_cast<size_t>(width) * 3; }
};

inline RgbView view_of(RgbImage& img) { return {img.pixels.data(), img.stride(), img.width, img.height}; }

// The w x h rectangle at (x, y) of v; the caller keeps it inside.
inline RgbView sub_view(const RgbView& v, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return {v.at(x, y), v.stride, w, h};
}

}  // namespace vrl::image
