#pragma once
// The page's "#rrggbb" colours read for the wraps and for the collage. Both skip any number of
// leading '#' and read three hexadecimal pairs. They fall back differently on purpose, each as
// its feature has always printed: a solid-colour wrap gives mid grey (128), a collage border,
// shadow or background light grey (230); unifying them would change existing prints.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vrl::processing {

// Wrap colour: fewer than six characters give 128 grey, a pair that is not hexadecimal gives 128
// for its channel, and a pair "+d" reads as the single digit d.
std::array<uint8_t, 3> parse_hex_color(std::string_view text);

// Collage colour: fewer than six characters give 230 grey, a pair that is not hexadecimal gives
// 230 for its channel.
std::array<uint8_t, 3> parse_collage_color(const std::string& text);

}  // namespace vrl::processing
