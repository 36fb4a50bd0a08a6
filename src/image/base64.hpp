#pragma once
// Base64 with the standard alphabet and "=" padding (RFC 4648), no line breaks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vrl::image {

std::string base64_encode(std::span<const uint8_t> bytes);
// Strict: only the standard alphabet, padding required to a multiple of four; none on bad input.
std::optional<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace vrl::image
