#pragma once
// One image over several canvases: the triptych and multi-panel exports, the assembly view and
// the panel arrangement command.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/errors.hpp"
#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::commands {

// The calibration and orientation a panel export works with.
struct PanelExportFactors {
    double factor_length = 1.0;
    double factor_width = 1.0;
    bool crosswise = false;
};

// What a panel export gives: every file in panel order, or the one error that ended it.
struct PanelExportOutcome {
    std::vector<model::ExportResult> results;
    std::optional<model::ExportError> error;
    // The error as an error text, for the error's own wording ("Export cancelled") or with
    // cancellation answered as "__export_cancelled__".
    bool ok() const { return !error.has_value(); }
};

struct TriptychArgs {
    std::string image_path;
    std::string output_dir;
    model::CanvasConfig config;
    model::TriptychConfig triptych_config;
    model::ExportConfig export_config;
    model::MarkerConfig marker_config;
    std::optional<model::EdgeLabelConfig> edge_label_config;
    std::optional<model::CropRect> crop;
    std::optional<uint32_t> feather;
    std::optional<model::PrintOrientation> orientation;
};

// Panels one after the other; the first failure ends it (earlier files stay).
PanelExportOutcome export_triptych_impl(const TriptychArgs& args, const PanelExportFactors& factors);

struct MultiPanelArgs {
    std::string image_path;
    std::string output_dir;
    model::MultiPanelConfig multi_panel_config;
    std::vector<model::PanelSourceRect> panel_rects;
    model::CanvasConfig canvas_config;
    model::ExportConfig export_config;
    model::MarkerConfig marker_config;
    std::optional<model::EdgeLabelConfig> edge_label_config;
    std::optional<uint32_t> feather;
    std::optional<model::BacksideConfig> backside_config;  // read, not used
    std::optional<model::LogoProfile> logo_profile;
    std::optional<model::PrintOrientation> orientation;
};

// Called with the number of panels started so far and the panel total, from pool threads.
using PanelProgress = std::function<void(uint32_t started, uint32_t total)>;

// Panels side by side on the process-wide pool; the first error in time wins, panels not yet
// started are skipped and the finished ones' results are dropped (their files stay).
PanelExportOutcome export_multi_panel_impl(const MultiPanelArgs& args, const PanelExportFactors& factors,
                                           const std::atomic<bool>* cancel, const PanelProgress& progress);

// {"panel":N,"total":T}
std::string multi_panel_progress_json(uint32_t panel, uint32_t total);

struct AssemblyViewArgs {
    std::string image_path;
    model::MultiPanelConfig multi_panel_config;
    std::vector<model::PanelSourceRect> panel_rects;
    model::CanvasConfig canvas_config;
    std::optional<std::string> source_preview;
    std::optional<uint32_t> orig_width;
    std::optional<uint32_t> orig_height;
};

struct AssemblyView {
    std::string preview_data_url;
    uint32_t width_px = 0;
    uint32_t height_px = 0;
};
model::Result<AssemblyView> prepare_assembly_view_impl(const AssemblyViewArgs& args);
std::string assembly_view_json(const AssemblyView& v);

// The arrangement of the set on the source image, or the text of the first rectangle that
// does not fit it. calculate_panel_arrangement runs at once on the caller's task.
model::Result<model::PanelArrangement> calculate_panel_arrangement(const model::MultiPanelConfig& config,
                                                                   uint32_t image_width, uint32_t image_height,
                                                                   double frame_depth_mm, bool is_image_wrap);

}  // namespace vrl::commands
