#pragma once
// The material-calibration test image: metric and inch rulers along the top and left edges,
// an instruction box, and in the realistic variant a photo-like background with ink patches.
#include <cstdint>
#include <string>

#include "image/rgb_image.hpp"

namespace vrl::processing {

// Replaces every "{W}", then every "{H}", then every "{U}".
std::string fill_placeholders(std::string text, const std::string& width_label, const std::string& height_label,
                              const std::string& unit_label);

// Never fails; the caller keeps the size to what memory allows.
image::RgbImage render_calibration_pattern(uint32_t width_mm, uint32_t height_mm, uint32_t dpi, bool realistic,
                                           bool english, const std::string& width_label,
                                           const std::string& height_label, const std::string& unit_label);

}  // namespace vrl::processing
