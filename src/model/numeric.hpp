#pragma once
// The numeric helpers every pixel computation goes through, and the one decimal reader.
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace vrl::model {

// Saturating double -> u32: NaN gives 0, below 0 gives 0, above the range gives u32 max.
// Truncates toward zero like a cast would for in-range values.
inline uint32_t sat_u32(double v) {
    if (!(v > 0.0)) return 0;  // NaN and negatives
    if (v >= 4294967295.0) return 4294967295u;
    return static_cast<uint32_t>(v);
}

// Saturating double -> u8 with the same rules.
inline uint8_t sat_u8(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 255.0) return 255;
    return static_cast<uint8_t>(v);
}

// Rounding half away from zero (std::round), kept under one name so every caller rounds the same way.
inline double round_half_away(double v) { return std::round(v); }

// round then saturate to u32: the common "pixels = round(mm / 25.4 * dpi)" conversion.
inline uint32_t round_u32(double v) { return sat_u32(std::round(v)); }

// Unsigned 32-bit decimal: optional leading "+", digits only, no overflow.
inline std::optional<uint32_t> parse_u32_decimal(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
        if (v > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

}  // namespace vrl::model
