#pragma once
// Writing a finished sheet in the export's format (through the TIFF and PDF writers and the JPEG
// encoder), and decoding images whose format is told by their content, for the exports and
// the previews.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "image/sheet_rows.hpp"
#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::image {

// The finished sheet as PDF, JPEG (density and the source's profile stamped in) or TIFF, through
// a temporary file renamed into place. The error is the writer's message (the caller's "Failed
// to write file: {}" wraps it). The result's sizes are the sheet's; the file size is read back
// (0 when it cannot be).
model::Result<model::ExportResult> write_print_file(const std::string& path, const RgbImage& sheet, uint32_t dpi,
                                                    const model::ExportConfig& export_config,
                                                    const std::optional<std::vector<uint8_t>>& icc_profile);
// The same from the sheet's rows: SheetRows::turned(sheet) writes a crosswise print without a
// turned copy of the sheet.
model::Result<model::ExportResult> write_print_file(const std::string& path, const SheetRows& sheet, uint32_t dpi,
                                                    const model::ExportConfig& export_config,
                                                    const std::optional<std::vector<uint8_t>>& icc_profile);

// JPEG, PNG, TIFF or WebP recognised from the first bytes.
model::Result<DecodedImage> decode_image_bytes(std::span<const uint8_t> bytes);
model::Result<DecodedImage> decode_image_file_by_content(const std::string& path);

// The bytes of a data URL: a "data:image/jpeg;base64," or "data:image/png;base64," prefix is
// dropped, any other text is decoded whole. Error: "Base64 decode failed: {}".
model::Result<std::vector<uint8_t>> data_url_bytes(const std::string& text);

}  // namespace vrl::image
