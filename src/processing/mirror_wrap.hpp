#pragma once
#include <cstdint>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::processing {

// The border is the picture mirrored at each edge (the edge pixel repeated at the fold), then
// blended toward the picture over min(feather_px, k) pixels from each fold.
image::RgbImage mirror_wrap(const image::RgbImage& img, uint32_t wrap_px, uint32_t feather_px);

// The same border drawn into a frame that holds the picture at (k, k) and a border k wide
// (k as mirror_wrap takes it: at most the picture's width and height).
void mirror_wrap_in_place(const image::RgbView& frame, uint32_t k, uint32_t feather_px);

}  // namespace vrl::processing
