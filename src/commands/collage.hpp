#pragma once
// Collage print files and previews, composed by the collage renderer and finished like a
// single-image print (wrap, back margin, print aids, logo, edge label).
#include <optional>
#include <string>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::commands {

struct CollageExportRequest {
    model::CollageConfig collage;
    model::CanvasConfig canvas;
    model::ExportConfig export_config;
    model::MarkerConfig markers;
    std::optional<model::EdgeLabelConfig> edge_label;
    std::optional<model::LogoProfile> logo;
    std::string output_path;
    double factor_length = 1.0;
    double factor_width = 1.0;
    bool crosswise = false;
};

// Errors are the export's texts ("Failed to write file: {}") or a size text.
model::Result<model::ExportResult> export_collage_impl(const CollageExportRequest& request);

// Crosswise when asked for, or when not asked and the active profile's default says so.
bool collage_is_crosswise(std::optional<model::PrintOrientation> requested,
                          std::optional<model::PrintOrientation> profile_default);

// The preview: face long edge 800 px, no calibration, no quarter turn, no direction marker.
model::Result<model::CanvasPrepareResult> prepare_collage_preview_impl(
    const model::CollageConfig& collage, const model::CanvasConfig& canvas,
    const std::optional<model::MarkerConfig>& markers, const std::optional<model::EdgeLabelConfig>& edge_label,
    const std::optional<model::LogoProfile>& logo);

// Pixels per inch at which the preview's face measures 800 px on its longer edge.
model::Result<double> collage_preview_resolution(double width_mm, double height_mm);

}  // namespace vrl::commands
