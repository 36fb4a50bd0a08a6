#include "image/heif_decode.hpp"

namespace vrl::image {

// Placeholder until the libheif decode lands.
Result<DecodedImage> decode_heif_primary(const std::string&) { return err("HEIF decoding is not available"); }
std::vector<uint8_t> heif_exif_block(const std::string&) { return {}; }

}  // namespace vrl::image
