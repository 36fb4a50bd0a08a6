#pragma once
// Small helpers the drawing tests share: bounding boxes and counts of changed pixels.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "image/rgb_image.hpp"

namespace vrl::test {

struct Box {
    int64_t x0, y0, x1, y1;  // inclusive
    int64_t width() const { return x1 - x0 + 1; }
    int64_t height() const { return y1 - y0 + 1; }
    bool operator==(const Box&) const = default;
};

// Bounding box of the pixels that differ from `bg` inside [x0, x1) x [y0, y1) (whole image by default).
inline std::optional<Box> bbox_not(const image::RgbImage& img, uint8_t bg = 255, int64_t x0 = 0, int64_t y0 = 0,
                                   int64_t x1 = -1, int64_t y1 = -1) {
    if (x1 < 0) x1 = img.width;
    if (y1 < 0) y1 = img.height;
    std::optional<Box> box;
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x) {
            const uint8_t* p = img.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            if (p[0] == bg && p[1] == bg && p[2] == bg) continue;
            if (!box) box = Box{x, y, x, y};
            box->x0 = std::min(box->x0, x);
            box->y0 = std::min(box->y0, y);
            box->x1 = std::max(box->x1, x);
            box->y1 = std::max(box->y1, y);
        }
    return box;
}

inline size_t count_not(const image::RgbImage& img, uint8_t bg = 255) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < img.pixels.size(); i += 3)
        if (img.pixels[i] != bg || img.pixels[i + 1] != bg || img.pixels[i + 2] != bg) ++n;
    return n;
}

inline bool is_rgb(const image::RgbImage& img, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* p = img.at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}

}  // namespace vrl::test
