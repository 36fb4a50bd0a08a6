#pragma once
// Order information carried by images from the online ordering system: a JPEG comment or an
// EXIF text field holding the order text, or failing that a file name of the ordering pattern.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "image/exif_reader.hpp"

namespace vrl::image {

struct OrderMetadata {
    std::string order;
    std::string item;
    std::optional<std::string> customer;  // none when the information comes from the file name
    uint32_t width = 0;                   // ordered size in millimetres
    uint32_t height = 0;

    bool operator==(const OrderMetadata&) const = default;
};

// Comment segment first, then EXIF UserComment, then EXIF ImageDescription.
std::optional<OrderMetadata> read_order_metadata(const std::string& path);

// "order=...|item=...|customer=...|size=WxH": all four keys or none.
std::optional<OrderMetadata> parse_order_text(std::string_view text);

// wzk-NNNN-code-posN-...-WxH-... (centimetres), case-insensitive; customer none.
std::optional<OrderMetadata> parse_order_file_name(std::string_view file_name);

// The first text that reads as two unsigned numbers joined by a lower-case x.
std::optional<std::pair<uint32_t, uint32_t>> find_size_token(const std::vector<std::string>& texts);

// An ASCII or UNDEFINED text field of the primary image's TIFF or EXIF directory, cleaned up.
std::optional<std::string> exif_text_field(const ExifData& exif, uint16_t tag, ExifDirectory dir);

}  // namespace vrl::image
