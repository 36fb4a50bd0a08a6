#pragma once
// Pixel size from an image's header, without decoding pixels.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/result.hpp"

namespace vrl::image {

enum class ImageFormat { Jpeg, Png, Tiff, WebP, Heic };

// The format a lower-case file extension (no dot) names.
std::optional<ImageFormat> format_of_extension(std::string_view ext);
// The format the first bytes show (12 are enough to tell).
std::optional<ImageFormat> format_of_content(const uint8_t* head, size_t n);

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The content's first bytes decide the header reader; `by_extension` is used when they are not
// recognised. The error text is the reader's or the system's message.
model::Result<ImageSize> read_image_size(const std::string& path, ImageFormat by_extension);

}  // namespace vrl::image
