#pragma once
// The one libheif decode shared by exports and the HEIC-to-JPEG conversion, so that a crop
// chosen on the converted preview lands on the same pixels in the export.
#include <cstdint>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

// Decodes the primary image with its transforms (rotation, mirror, clean aperture) applied.
Result<DecodedImage> decode_heif_primary(const std::string& path);

// The primary image's EXIF block (TIFF header onward), empty when there is none.
std::vector<uint8_t> heif_exif_block(const std::string& path);

}  // namespace vrl::image
