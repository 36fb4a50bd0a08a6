#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing {

// Each border pixel repeats the nearest edge pixel of the picture; corners take the corner pixel.
image::RgbImage stretch_wrap(const image::RgbImage& img, uint32_t wrap_px);

// The same border drawn into a frame that holds the picture at (k, k) and a border k wide.
void stretch_wrap_in_place(const image::RgbView& frame, uint32_t k);

}  // namespace vrl::processing
