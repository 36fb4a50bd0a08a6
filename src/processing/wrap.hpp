#pragma once
// The border around the picture by wrap method: the one switch over the wrap kinds, for a
// picture given whole and for a frame that already holds it.
#include <cstdint>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"
#include "model/records.hpp"

namespace vrl::processing {

// The picture with a `wrap_px` border by wrap method (imageWrap: the picture unchanged).
image::RgbImage apply_wrap(image::RgbImage picture, const model::WrapMethod& wrap, uint32_t wrap_px, uint32_t feather);

// apply_wrap's border drawn into `frame`, which holds the picture at (k, k) and a k-wide border.
void wrap_in_place(const image::RgbView& frame, const model::WrapMethod& wrap, uint32_t k, uint32_t feather);

}  // namespace vrl::processing
