#pragma once
// The standard sRGB colour profile linked into the program (from Debian's icc-profiles-free).
#include <cstdint>
#include <span>

namespace vrl::resources {

std::span<const uint8_t> srgb_profile();

}  // namespace vrl::resources
