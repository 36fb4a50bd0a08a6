#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"

namespace vrl::processing {

// Each border pixel repeats the nearest edge pixel of the picture; corners take the corner pixel.
image::RgbImage stretch_wrap(const image::RgbImage& img, uint32_t wrap_px);

}  // namespace vrl::processing
