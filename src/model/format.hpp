#pragma once
// Number formatting for message templates, locale-independent (never the C or C++ locale).
//
//   fmt_num(600.0) -> "600", fmt_num(0.1) -> "0.1", fmt_num(1e21) -> "1000000000000000000000"
//       a plain `{}`: shortest digits that read back, no fraction when whole, never an exponent.
//   fmt_fixed(12.345, 2) -> "12.35"   `{:.0}` `{:.1}` `{:.2}` (rounded; ties of the exact binary
//       value go to even, like printf)
//   fmt_zero10(42) -> "0000000042"    `{:010}`
// Integers in a plain `{}` are fmt::format("{}", n).
#include <cstdint>
#include <string>

#include <fmt/format.h>

namespace vrl::model {

std::string fmt_num(double v);

// Shortest round-trip digits of |v| and the decimal exponent of the first digit (d.ddd x 10^exp10);
// the one digit source for fmt_num and the JSON number form. v finite and non-zero.
void shortest_digits(double v, std::string& digits, int& exp10);

inline std::string fmt_fixed(double v, int decimals) { return fmt::format("{:.{}f}", v, decimals); }

inline std::string fmt_zero10(uint64_t n) { return fmt::format("{:010}", n); }
inline std::string fmt_zero10(int64_t n) { return fmt::format("{:010}", n); }

}  // namespace vrl::model
