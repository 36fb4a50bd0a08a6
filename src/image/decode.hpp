#pragma once
// Decoding a source file into the layout its decoder produced.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

// The text after the last dot of the path's final component, ASCII letters lower-cased.
// Empty when there is none: no dot, only a leading dot (".jpg"), "..", or not valid UTF-8.
std::string file_extension(std::string_view path);

// JPEG through TurboJPEG first; otherwise, and when that fails, the decoder chosen by the
// extension (JPEG via libjpeg incl. CMYK/YCCK, PNG, TIFF, WebP, HEIC/HEIF). The error is the
// decoder's message. No orientation, colour conversion or profile handling is done here.
Result<DecodedImage> load_rgb_image(const std::string& path);

// Bytes in memory, the decoder chosen by their first bytes (JPEG through TurboJPEG first, as
// above; HEIC is not read from memory). Unrecognised: "The image format could not be determined".
Result<DecodedImage> decode_bytes(const uint8_t* data, size_t size);

}  // namespace vrl::image
