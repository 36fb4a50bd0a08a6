#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"

namespace vrl::processing {

// The border is the picture mirrored at each edge (the edge pixel repeated at the fold), then
// blended toward the picture over min(feather_px, k) pixels from each fold.
image::RgbImage mirror_wrap(const image::RgbImage& img, uint32_t wrap_px, uint32_t feather_px);

}  // namespace vrl::processing
