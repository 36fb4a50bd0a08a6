/*
 * Turns colour text into three bytes with two parsers that share the '#' skipping and the digit
 * reader but differ in their fallback. Text after the sixth character is ignored, so "##1e90ff00"
 * gives 30, 144, 255.
 */
#include "processing/hex_color.hpp"

namespace vrl::processing {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text after the leading '#'s.
std::string_view after_hashes(std::string_view text) {
    // Text that is empty or all '#' gives an empty view, which the callers' length check turns
    // into grey.
    size_t start = text.find_first_not_of('#');
    return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

// One pair read as an unsigned base-16 number; a leading '+' leaves the second digit alone.
uint8_t wrap_pair(std::string_view pair) {
    // "+f" gives 15. The callers check for six characters first, so pair[0] and pair[1] exist.
    if (pair.size() == 2 && pair[0] == '+') {
        int d = hex_digit(pair[1]);
        return d < 0 ? 128 : static_cast<uint8_t>(d);
    }
    int hi = hex_digit(pair[0]), lo = hex_digit(pair[1]);
    if (hi < 0 || lo < 0) return 128;
    return static_cast<uint8_t>(hi * 16 + lo);
}

constexpr uint8_t kCollageGrey = 230;

}  // namespace

std::array<uint8_t, 3> parse_hex_color(std::string_view text) {
    std::string_view rest = after_hashes(text);
    if (rest.size() < 6) return {128, 128, 128};
    return {wrap_pair(rest.substr(0, 2)), wrap_pair(rest.substr(2, 2)), wrap_pair(rest.substr(4, 2))};
}

std::array<uint8_t, 3> parse_collage_color(const std::string& text) {
    std::string_view rest = after_hashes(text);
    if (rest.size() < 6) return {kCollageGrey, kCollageGrey, kCollageGrey};
    std::array<uint8_t, 3> out{};
    for (int c = 0; c < 3; ++c) {
        int hi = hex_digit(rest[c * 2]), lo = hex_digit(rest[c * 2 + 1]);
        // Each channel falls back alone: "#ff80zz" gives 255, 128, 230. There is no '+' rule here,
        // so "+5" gives 230 too.
        out[c] = (hi < 0 || lo < 0) ? kCollageGrey : static_cast<uint8_t>(hi * 16 + lo);
    }
    return out;
}

}  // namespace vrl::processing
