#pragma once
// Conversion of decoded pixels to packed RGB8 for the intake paths (HEIC conversion, previews).
#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image::intake_detail {

// Alpha is dropped, grey is copied into the three channels, deeper samples are scaled to 8 bits.
Result<RgbImage> to_rgb(const DecodedImage& img);

}  // namespace vrl::image::intake_detail
