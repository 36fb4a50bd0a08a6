#pragma once
// The single-canvas export pipeline: source file in, print-ready TIFF, JPEG or PDF out.
// The resolution rule, the target-size rule and the composition steps are exposed for the
// triptych and multi-panel exports, which follow the same rules.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"
#include "model/errors.hpp"
#include "model/records.hpp"

namespace vrl::commands {

// Called synchronously on the worker with a step number (2..5) and its label.
using ProgressSink = std::function<void(uint32_t step, const std::string& label)>;

inline constexpr std::string_view kStepLoadLabel = "Bild laden\u2026";
inline constexpr std::string_view kStepScaleLabel = "Skalieren & Wrap\u2026";
inline constexpr std::string_view kStepMarkersLabel = "Marker & Beschriftung\u2026";
inline constexpr std::string_view kStepWriteLabel = "Datei schreiben\u2026";
inline constexpr std::string_view kStepDoneLabel = "Abgeschlossen";

struct ExportRequest {
    std::string image_path;
    std::string output_path;
    model::CanvasConfig canvas;
    model::ExportConfig export_config;
    model::MarkerConfig markers;
    model::EdgeLabelConfig edge_label;
    std::string file_name = "unknown";  // shown by the edge label and the timing line
    std::optional<model::CropRect> crop;
    uint32_t feather = 3;
    std::optional<model::LogoProfile> logo;
    double factor_length = 1.0;  // from active_calibration_factors
    double factor_width = 1.0;
    bool crosswise = false;
    const std::atomic<bool>* cancel = nullptr;  // absent: cannot be cancelled
    ProgressSink progress;                      // may be empty
};

// Runs the whole pipeline. Errors: open failed, invalid crop, invalid canvas size, write
// failed, cancelled (at the three checkpoints: before decoding, before resizing, before writing).
struct ExportImplResult {
    std::optional<model::ExportResult> result;
    std::optional<model::ExportError> error;
    bool ok() const { return result.has_value(); }
};
ExportImplResult export_impl(const ExportRequest& request);

// ---- the shared rules ----

// The export's resolution: what the cropped source carries over the print size (face plus m on
// each side, m being the frame depth for imageWrap, else the overlap), capped by outputDpi, at
// least 72.
uint32_t export_resolution(uint32_t crop_w, uint32_t crop_h, const model::CanvasConfig& canvas);

// Print size in millimetres (face plus m on each side).
struct PrintSizeMm {
    double width = 0;
    double height = 0;
};
PrintSizeMm print_size_mm(const model::CanvasConfig& canvas);

// The picture's target size in pixels; lengthwise scales width by factorWidth and height by
// factorLength, crosswise the other way round (the calibration factors of the printer).
struct PixelSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
PixelSize export_target_size(const model::CanvasConfig& canvas, uint32_t dpi, double factor_length,
                             double factor_width, bool crosswise);

// Border, overlap, frame-depth and back-margin widths in pixels at the mean calibration factor.
struct ExportGeometry {
    uint32_t dpi = 0;
    double k_mean = 1.0;
    uint32_t wrap_px = 0;
    uint32_t overlap_px = 0;
    uint32_t frame_depth_px = 0;
    uint32_t back_margin_px = 0;
};
ExportGeometry export_geometry(const model::CanvasConfig& canvas, uint32_t dpi, double factor_length,
                               double factor_width);

// Lengths that make no sheet (zero, negative or not finite) give the error text.
std::optional<std::string> check_canvas_lengths(const model::CanvasConfig& canvas);

// The size of the sheet that processing::apply_wrap and add_back_margin will build from a picture of
// `picture` pixels, or an error text when it cannot be allocated.
struct SheetPlan {
    uint32_t width = 0;
    uint32_t height = 0;
};
std::optional<std::string> check_sheet_size(PixelSize picture, const model::WrapMethod& wrap, uint32_t wrap_px,
                                            uint32_t back_margin_px, SheetPlan* plan = nullptr);

// The largest centred rectangle of the canvas face's aspect in a W x H source.
model::CropRect centred_crop(uint32_t w, uint32_t h, const model::CanvasConfig& canvas);
// x + width <= W, y + height <= H (without overflow), width and height above 0.
bool crop_is_valid(const model::CropRect& crop, uint32_t w, uint32_t h);

// A white sheet with the picture at (margin, margin).
image::RgbImage add_back_margin(const image::RgbImage& picture, uint32_t back_margin_px);

// The border width the wraps draw around a picture of that size (0 for an image wrap).
uint32_t sheet_wrap_px(PixelSize picture, const model::WrapMethod& wrap, uint32_t wrap_px);
// A sheet for a picture with a border of `border_px` and a back margin of `margin_px` around it,
// its pixels not yet touched (zero pages), and where the parts lie in it: `frame` is the picture
// with its border, `picture` the picture alone. Throws std::bad_alloc.
struct PrintSheet {
    image::RgbImage image;
    image::RgbView frame;
    image::RgbView picture;
};
PrintSheet make_print_sheet(PixelSize picture, uint32_t border_px, uint32_t margin_px);
// add_back_margin for a sheet that already holds the wrapped picture at (m, m): the outer m
// pixels painted white.
void fill_back_margin(image::RgbImage& sheet, uint32_t m);
// A quarter turn clockwise; old (x, y) lands at (H' - 1 - y, x). Crosswise prints make no such
// copy any more (image::SheetRows turns the rows as the writer takes them); it stays as the
// whole turned copy those writes are checked against.
image::RgbImage quarter_turn_clockwise(const image::RgbImage& sheet);
// The edge label's size and resolution texts: "600 x 400 mm" (no decimals, ties to even) and "300 DPI".
std::string edge_label_size_text(const model::CanvasConfig& canvas);
std::string edge_label_resolution_text(uint32_t dpi);

// The edge label configuration after the source's order record (its order and item shown).
model::EdgeLabelConfig edge_label_with_order(const model::EdgeLabelConfig& config, const std::string& image_path);

// Refuses an output path that is the source file itself (same device and inode).
std::optional<std::string> check_output_is_not_source(const std::string& output_path, const std::string& image_path);

}  // namespace vrl::commands
