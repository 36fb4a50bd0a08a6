/*
 * Turns a size in millimetres into a finished pattern file: it builds the side labels, checks the
 * pixel size, renders, encodes as JPEG, adds resolution and profile to the encoded bytes and
 * writes them. A failing check, encoding or write ends the work and returns an error with its
 * reason.
 */
#include "commands/calibration_pattern.hpp"

#include <cmath>
#include <fmt/format.h>

#include "image/encode.hpp"
#include "image/image_limits.hpp"
#include "image/jpeg_stamp.hpp"
#include "model/atomic_file.hpp"
#include "processing/calibration_pattern.hpp"
#include "resources/srgb_profile.hpp"

namespace vrl::commands {
namespace {

constexpr uint32_t kPatternDpi = 150;

// 305 mm is 12.008 inches and gives "12"; 100 mm is 3.937 inches, 0.063 away from 4, and gives
// "3.9".
std::string inch_label(uint32_t mm) {
    double v = mm / 25.4;
    double whole = std::round(v);
    if (std::fabs(v - whole) < 0.05) return fmt::format("{}", int64_t(whole));
    return fmt::format("{:.1f}", v);
}

}  // namespace

PatternLabels pattern_labels(uint32_t width_mm, uint32_t height_mm, const std::string& unit) {
    if (unit == "imperial") return {inch_label(width_mm), inch_label(height_mm), "in"};
    return {std::to_string(width_mm), std::to_string(height_mm), "mm"};
}

model::Status export_calibration_pattern_impl(uint32_t width_mm, uint32_t height_mm, const std::string& variant,
                                              const std::string& lang, const std::string& unit,
                                              const std::string& output_path) {
    const bool realistic = variant == "realistic";
    // A tag that starts with lower-case "en" counts as English, such as "en-US"; the length is
    // checked first, so an empty or one-letter tag does not.
    const bool english = lang.size() >= 2 && lang.compare(0, 2, "en") == 0;
    PatternLabels labels = pattern_labels(width_mm, height_mm, unit);

    // A pattern too small to hold a pixel or too large to allocate is refused up front.
    const uint64_t w = std::llround(width_mm / 25.4 * kPatternDpi), h = std::llround(height_mm / 25.4 * kPatternDpi);
    // At 150 dpi a side of 100 mm is 590.55 pixels and is rounded to 591; a side of 0 mm gives 0.
    if (auto st = image::check_image_size(w, h, 3); !st)
        return model::err(fmt::format("Invalid pattern size: {} x {} mm ({})", width_mm, height_mm, st.error()));

    auto img = processing::render_calibration_pattern(width_mm, height_mm, kPatternDpi, realistic, english,
                                                      labels.width, labels.height, labels.unit);
    auto jpeg = image::encode_jpeg(img, 90);
    if (!jpeg) return model::err(fmt::format("JPEG encode failed: {}", jpeg.error()));
    image::set_jpeg_dpi(*jpeg, kPatternDpi);
    *jpeg = image::embed_icc_in_jpeg(*jpeg, resources::srgb_profile());
    if (auto st = model::write_file_atomic(output_path, *jpeg); !st)
        return model::err(fmt::format("Failed to save pattern: {}", st.error()));
    return model::ok_status();
}

}  // namespace vrl::commands
