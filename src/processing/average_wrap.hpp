#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing {

// Each side strip in the mean colour of the picture's band along that side (band width
// min(max(1, w / 10), k), from the width alone); corners in the truncated mean of the four.
image::RgbImage average_wrap(const image::RgbImage& img, uint32_t wrap_px);

// The same border drawn into a frame that holds the picture at (k, k) and a border k wide.
void average_wrap_in_place(const image::RgbView& frame, uint32_t k);

}  // namespace vrl::processing
