#pragma once
// The export_canvas command's worker: one canvas through the export pipeline, with progress
// events and the shared cancel flag.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_context.hpp"
#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::commands {

struct ExportCanvasArgs {
    std::string image_path;
    std::string output_path;
    model::CanvasConfig config;
    model::ExportConfig export_config;
    model::MarkerConfig marker_config;
    std::optional<model::EdgeLabelConfig> edge_label_config;
    std::optional<model::CropRect> crop;
    std::optional<uint32_t> feather;
    std::optional<model::BacksideConfig> backside_config;  // read, not used by the export
    std::optional<model::LogoProfile> logo_profile;
    std::optional<model::PrintOrientation> orientation;
};

// {"step":N,"totalSteps":5,"label":"..."}
std::string export_progress_json(uint32_t step, std::string_view label);

// Runs the export and answers {"main":ExportResult,"backside":null}, "__export_cancelled__" or
// the export error's text. Emits "export-progress" 1 before the pipeline and 5 once more after it.
model::Result<std::string> export_canvas_worker(const ExportCanvasArgs& args, const CommandContext& ctx);

}  // namespace vrl::commands
