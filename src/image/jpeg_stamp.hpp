#pragma once
// Marks stamped into finished JPEG bytes: the colour profile as APP2 segments and the print
// resolution in the JFIF header. Byte editing only; the pixels are not touched.
#include <cstdint>
#include <span>
#include <vector>

namespace vrl::image {

// Inserts APP2 "ICC_PROFILE" segments (65519 profile bytes each) right after SOI. A profile that
// needs more than 255 segments cannot be numbered and is not embedded (input returned as is).
std::vector<uint8_t> embed_icc_in_jpeg(std::span<const uint8_t> jpeg, std::span<const uint8_t> profile);

// Writes dots-per-inch units and the X/Y density into the first JFIF APP0 segment, in place.
void set_jpeg_dpi(std::span<uint8_t> jpeg, uint16_t dpi);

}  // namespace vrl::image
