#pragma once
// The print-quality check: does the image (or its crop) have enough pixels for the canvas? A print
// rule like the export's resolution rule (commands/export.hpp), shown to the page before exporting.
#include <cstdint>
#include <string>
#include <vector>

namespace vrl::commands {

struct QualityReport {
    double effective_dpi = 0;
    uint32_t actual_export_dpi = 0;
    std::string rating;
    uint32_t target_width_px = 0;
    uint32_t target_height_px = 0;
    double scale_factor = 0;
    double max_width_at_150dpi_mm = 0;
    double max_height_at_150dpi_mm = 0;
    std::vector<std::string> warnings;
};

// Only widthMm, heightMm, overlapMm and outputDpi of the canvas take part.
QualityReport check_quality(uint32_t image_width, uint32_t image_height, double width_mm, double height_mm,
                            double overlap_mm, uint32_t output_dpi);

// The report as compact JSON, keys in their fixed order, non-finite numbers as null.
std::string quality_report_json(const QualityReport& r);

}  // namespace vrl::commands
