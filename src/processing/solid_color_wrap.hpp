#pragma once
#include <array>
#include <cstdint>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing {

// Border of wrap_px (clamped to the picture's sides) in one colour; wrap_px 0 gives a copy.
image::RgbImage solid_color_wrap(const image::RgbImage& img, uint32_t wrap_px, std::array<uint8_t, 3> color);

// The same border drawn into a frame that holds the picture at (k, k) and a border k wide.
void solid_color_wrap_in_place(const image::RgbView& frame, uint32_t k, std::array<uint8_t, 3> color);

}  // namespace vrl::processing
