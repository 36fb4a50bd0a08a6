#pragma once
// The one libheif decode shared by exports and the HEIC-to-JPEG conversion, so that a crop
// chosen on the converted preview lands on the same pixels in the export.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

// Decodes the primary image with its transforms (rotation, mirror, clean aperture) applied.
model::Result<DecodedImage> decode_heif_primary(const std::string& path);

// The primary image's width and height with its transforms applied (the size the decode gives),
// from the file's boxes alone: no pixels are decoded.
model::Result<std::pair<uint32_t, uint32_t>> heif_primary_size(const std::string& path);

// The primary image's EXIF block (TIFF header onward), empty when there is none.
std::vector<uint8_t> heif_exif_block(const std::string& path);

}  // namespace vrl::image
