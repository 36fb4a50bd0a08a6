#pragma once
// Writes the material calibration test pattern as a 150 dpi JPEG with the sRGB profile.
#include <cstdint>
#include <optional>
#include <string>

#include "model/result.hpp"

namespace vrl::commands {

struct PatternLabels {
    std::string width;
    std::string height;
    std::string unit;
};

// "imperial": inches, whole when within 0.05 of a whole number, else one decimal; otherwise mm.
PatternLabels pattern_labels(uint32_t width_mm, uint32_t height_mm, const std::string& unit);

// Errors: "JPEG encode failed: {}", "Failed to save pattern: {}", or a size text.
model::Status export_calibration_pattern_impl(uint32_t width_mm, uint32_t height_mm, const std::string& variant,
                                              const std::string& lang, const std::string& unit,
                                              const std::string& output_path);

}  // namespace vrl::commands
