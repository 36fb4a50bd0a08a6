/*
 * Weighs an image's pixels against the printed size, overlap on both sides included, and derives a
 * rating, warnings and size limits. The axis with fewer pixels per inch sets the resolution; the
 * target pixels and then the scale factor are computed from it, so those steps depend on their
 * order. A second function turns the finished report into JSON.
 */
#include "commands/quality.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "model/json.hpp"
#include "model/numeric.hpp"
#include "model/records.hpp"

namespace vrl::commands {
namespace {

// min/max where a NaN side gives the other one.
double nan_min(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}
double nan_max(double a, double b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// Solves the 150 dpi rule for the bare size: 3000 px give 508 mm, and 50 mm overlap per side
// leaves 408 mm. A negative or NaN result becomes 0.
double max_at_150(double px, double overlap_mm) {
    double v = px / 150.0 * 25.4 - 2.0 * overlap_mm;
    return (v < 0.0 || std::isnan(v)) ? 0.0 : v;
}

}  // namespace

QualityReport check_quality(uint32_t image_width, uint32_t image_height, double width_mm, double height_mm,
                            double overlap_mm, uint32_t output_dpi) {
    const double w = static_cast<double>(image_width);
    const double h = static_cast<double>(image_height);
    const double w_in = (width_mm + 2.0 * overlap_mm) / 25.4;
    const double h_in = (height_mm + 2.0 * overlap_mm) / 25.4;

    QualityReport r;
    r.effective_dpi = nan_min(w / w_in, h / h_in);
    uint32_t dpi = std::min(model::sat_u32(r.effective_dpi), output_dpi);
    // The floor of 72 can force enlargement: 500 px over 10 inches reach 50 dpi, so 720 px are
    // planned, the scale is 1.44 and the warning says 44%.
    r.actual_export_dpi = dpi <= 72 ? 72 : dpi;
    r.target_width_px = model::round_u32(w_in * r.actual_export_dpi);
    r.target_height_px = model::round_u32(h_in * r.actual_export_dpi);
    r.scale_factor = nan_max(static_cast<double>(r.target_width_px) / w, static_cast<double>(r.target_height_px) / h);

    if (r.scale_factor > 1.0) {
        double pct = model::round_half_away((r.scale_factor - 1.0) * 100.0);
        // An axis of zero pixels makes the scale infinite, which has no digits to print.
        std::string pct_text = std::isfinite(pct) ? fmt::format("{:.0f}", pct) : "∞";
        r.warnings.push_back(fmt::format("Bild wird um {}% vergrößert. Qualitätsverlust möglich.", pct_text));
    }
    // Negated so that a NaN resolution warns too, matching the rating, which then falls through to
    // red.
    if (!(r.effective_dpi >= 100.0)) r.warnings.push_back("Auflösung zu niedrig: Pixel werden sichtbar sein.");

    if (r.effective_dpi >= 150.0) r.rating = "green";
    else if (r.effective_dpi >= 100.0) r.rating = "yellow";
    else r.rating = "red";

    r.max_width_at_150dpi_mm = max_at_150(w, overlap_mm);
    r.max_height_at_150dpi_mm = max_at_150(h, overlap_mm);
    return r;
}

}  // namespace vrl::commands

namespace vrl::commands {

std::string quality_report_json(const QualityReport& r) {
    model::JsonValue v = model::JsonValue::object();
    v.set("effectiveDpi", r.effective_dpi);
    v.set("actualExportDpi", r.actual_export_dpi);
    v.set("rating", r.rating);
    v.set("targetWidthPx", r.target_width_px);
    v.set("targetHeightPx", r.target_height_px);
    v.set("scaleFactor", r.scale_factor);
    v.set("maxWidthAt150dpiMm", r.max_width_at_150dpi_mm);
    v.set("maxHeightAt150dpiMm", r.max_height_at_150dpi_mm);
    model::set_warnings(v, r.warnings);
    return model::to_compact_json(v);
}

}  // namespace vrl::commands
