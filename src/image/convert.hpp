#pragma once
// Cropping a decoded image and turning it into the RGB8 pixel type.
#include <cstdint>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

// The rectangle (x, y, w, h) of the image in its own layout. Fails when the rectangle is empty
// or not inside the image.
model::Result<DecodedImage> crop_decoded(const DecodedImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// Alpha dropped (not blended), grey copied to all three channels, wider samples scaled to 8 bits
// with rounding, floats clamped to 0..1.
RgbImage to_rgb(const DecodedImage& img);
// The same; RGB8 pixels are moved over instead of copied.
RgbImage to_rgb(DecodedImage&& img);

// Crop and conversion in one pass: only the rectangle is converted. Fails as crop_decoded.
model::Result<RgbImage> crop_to_rgb(const DecodedImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h);

// n pixels of one row in `layout` (src at the first of them) as RGB8, converted as to_rgb does.
void convert_row(PixelLayout layout, const uint8_t* src, uint8_t* dst, uint32_t n);

// An RGB8 DecodedImage holding the image's pixels.
DecodedImage to_decoded(RgbImage img);

}  // namespace vrl::image
