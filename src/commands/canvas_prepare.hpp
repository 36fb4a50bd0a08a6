#pragma once
// The print preview: a small picture of the finished sheet, rendered like the export.
#include <cstdint>
#include <optional>
#include <string>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::commands {

struct PrepareCanvasArgs {
    std::string image_path;
    model::CanvasConfig config;
    std::optional<model::CropRect> crop;
    std::optional<uint32_t> feather;
    std::optional<model::MarkerConfig> marker_config;
    std::optional<model::EdgeLabelConfig> edge_label_config;
    std::optional<std::string> file_name;
    std::optional<model::LogoProfile> logo_profile;
    std::optional<std::string> source_preview;
    std::optional<uint32_t> orig_width;
    std::optional<uint32_t> orig_height;
    std::optional<model::MultiPanelConfig> multi_panel_config;
    std::optional<uint32_t> current_panel_index;
    std::optional<uint32_t> preview_long_edge;
    std::optional<bool> full_source;
};

// The marker settings of a preview whose page sent none.
model::MarkerConfig preview_marker_default();

struct PixelRect {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};

// The part of a pw x ph source to show: the crop (given in ow x oh full-size pixels) scaled and
// clamped to the source, or the centred crop to the canvas face's aspect.
PixelRect preview_crop(uint32_t pw, uint32_t ph, uint32_t ow, uint32_t oh, const std::optional<model::CropRect>& crop,
                       double width_mm, double height_mm);

struct PreviewGeometry {
    uint32_t image_width = 0, image_height = 0;  // the picture before its border
    double px_per_mm = 0;
    uint32_t wrap_px = 0, overlap_px = 0, frame_depth_px = 0, back_margin_px = 0;
    uint32_t preview_dpi = 1;
};
PreviewGeometry preview_geometry(const model::CanvasConfig& c, std::optional<uint32_t> long_edge);

// The full-resolution sheet's sizes at the configured outputDpi (no preview data URL).
model::CanvasPrepareResult output_sizes(const model::CanvasConfig& c);

// Renders the preview; the error is the command's whole answer text.
model::Result<model::CanvasPrepareResult> prepare_canvas_impl(const PrepareCanvasArgs& a);

}  // namespace vrl::commands
