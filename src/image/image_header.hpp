#pragma once
// Pixel size from an image's header, without decoding pixels.
#include <cstdint>
#include <string>

#include "model/result.hpp"

namespace vrl::image {

enum class ImageFormat { Jpeg, Png, Tiff, WebP, Heic };

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The content's first bytes decide the header reader; `by_extension` is used when they are not
// recognised. The error text is the reader's or the system's message.
Result<ImageSize> read_image_size(const std::string& path, ImageFormat by_extension);

}  // namespace vrl::image
