#pragma once
// Whole images scaled for prints and previews: to an exact size, from any decoded layout, or to
// fit a bounding square. Built on the separable resampler of resample.hpp, which works on raw rows.
#include <cstdint>

#include "image/resample.hpp"
#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"

namespace vrl::image {

// Lanczos3 to exactly width x height (axes scaled independently). A zero side gives a black
// max(width, 1) x max(height, 1) image without touching the source. Never fails.
RgbImage resize_rgb_image(const RgbImage& img, uint32_t width, uint32_t height);

// resize_rgb_image's pixels at dst's size (both sides at least 1), written into dst, e.g. the
// picture's place inside a sheet, so that no resized copy is made.
void resize_into(const RgbImage& img, const RgbView& dst);

// Any decoded layout as RGB8 at dw x dh; RGB8 sources are read in place, not copied first.
RgbImage resample_decoded(const DecodedImage& img, uint32_t dw, uint32_t dh, ResampleFilter filter);

// Longer side at most n: an unchanged copy when it already fits, otherwise converted to RGB and
// shrunk with the triangle kernel, sides rounded half away from zero and at least 1.
DecodedImage fit_within(const DecodedImage& img, uint32_t n);

}  // namespace vrl::image
