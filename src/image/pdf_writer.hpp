#pragma once
// One-page PDF 1.4 holding the sheet as a single JPEG image that fills the page.
#include <cstdint>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

class SheetRows;

struct PdfPageSize {
    double width_pt = 0;
    double height_pt = 0;
};

// The physical size of the written sheet: its pixels at `dpi`, in points. Calibration
// factors and any wrap geometry are already in the pixels, so the page prints at the size
// of the sheet itself.
PdfPageSize pdf_page_size(uint32_t width_px, uint32_t height_px, uint32_t dpi);

// The whole file in memory (for callers that need the bytes, and for checks).
// Error: "JPEG encode for PDF failed: {}".
model::Result<std::vector<uint8_t>> build_pdf(const RgbImage& image, PdfPageSize page);

// Writes the PDF to `path` through a temporary file renamed over the target.
// Errors: "JPEG encode for PDF failed: {}", "Write PDF failed: {}".
model::Status write_pdf(const std::string& path, const RgbImage& image, uint32_t dpi);
// The same file from a sheet's rows as they are handed over (a crosswise sheet turned band by band).
model::Status write_pdf(const std::string& path, const SheetRows& rows, uint32_t dpi);

}  // namespace vrl::image
