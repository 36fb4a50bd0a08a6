#pragma once
// One colour over a rectangle of an RGB image: backgrounds, borders, marks and rulers.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing {

// Fills [x0, x1) x [y0, y1), cut to the image first so that huge or negative extents cost
// nothing. The first row is written pixel by pixel, the others are copies of it.
inline void fill_rect(const image::RgbView& img, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                      const std::array<uint8_t, 3>& c) {
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, img.width);
    y1 = std::min<int64_t>(y1, img.height);
    if (x0 >= x1 || y0 >= y1) return;
    uint8_t* first = img.at(static_cast<uint32_t>(x0), static_cast<uint32_t>(y0));
    const size_t n = static_cast<size_t>(x1 - x0) * 3;
    for (size_t i = 0; i < n; i += 3) {
        first[i] = c[0];
        first[i + 1] = c[1];
        first[i + 2] = c[2];
    }
    for (int64_t y = y0 + 1; y < y1; ++y)
        std::memcpy(img.at(static_cast<uint32_t>(x0), static_cast<uint32_t>(y)), first, n);
}

inline void fill_rect(image::RgbImage& img, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                      const std::array<uint8_t, 3>& c) {
    fill_rect(image::view_of(img), x0, y0, x1, y1, c);
}

}  // namespace vrl::processing
