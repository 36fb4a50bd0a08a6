// The collage and calibration-pattern family: collage print and preview, the test pattern.
#include "commands/calibration_pattern.hpp"
#include "commands/collage.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"
#include "model/records.hpp"
#include "store/calibration.hpp"

namespace vrl::lib {

void register_collage_commands(CommandTable& t) {
    // The lambda takes the values in the order of the list above it, so an argument is added,
    // moved or removed in both places together. The text after the run kind is what the caller
    // gets when the job throws.
    t.add(command(
        "export_collage", RunKind::Worker, "Collage export thread panicked",
        args(required<model::CollageConfig>("collageConfig"), required<model::CanvasConfig>("canvasConfig"),
             required<model::ExportConfig>("exportConfig"), required<model::MarkerConfig>("markerConfig"),
             optional<model::EdgeLabelConfig>("edgeLabelConfig"), optional<model::LogoProfile>("logoProfile"),
             required<std::string>("outputPath"),
             optional<double>("feather"),  // read, never used: collages feather 3 px
             optional<model::PrintOrientation>("orientation")),
        [](CommandCall&, model::CollageConfig collage, model::CanvasConfig canvas, model::ExportConfig export_config,
           model::MarkerConfig markers, std::optional<model::EdgeLabelConfig> label,
           std::optional<model::LogoProfile> logo, std::string output, std::optional<double> /*feather*/,
           std::optional<model::PrintOrientation> orientation) -> model::Result<Job> {
            // Filled by position, so the order here must follow the fields of the request. The
            // calibration factors and the crosswise flag are still open at this point; the job
            // sets them.
            commands::CollageExportRequest r{std::move(collage), std::move(canvas), export_config,    markers,
                                             std::move(label),   std::move(logo),   std::move(output)};
            // Mutable because the job completes its own copy of the request. The orientation
            // travels beside it, since it can only be settled together with the calibration.
            return Job([r = std::move(r), orientation]() mutable -> Reply {
                // Read when the job runs, not when the arguments are read, so the export uses the
                // calibration active at that moment. One call supplies both factors and the
                // orientation, which keeps the three consistent with each other.
                auto factors = store::active_calibration_factors();
                r.factor_length = factors.factor_length;
                r.factor_width = factors.factor_width;
                r.crosswise = commands::collage_is_crosswise(orientation, factors.orientation);
                auto res = commands::export_collage_impl(r);
                // An expected failure keeps its own message and becomes an error answer; the
                // thread text above is for exceptions.
                if (!res) return std::move(res).take_error();
                return model::write_export_result(*res);
            });
        }));
    // Unlike the export, the markers may be absent here, and this row neither takes an orientation
    // nor looks up calibration factors.
    t.add(
        command("prepare_collage_preview", RunKind::Worker, "Collage preview cancelled",
                args(required<model::CollageConfig>("collageConfig"), required<model::CanvasConfig>("canvasConfig"),
                     optional<model::MarkerConfig>("markerConfig"), optional<model::EdgeLabelConfig>("edgeLabelConfig"),
                     optional<model::LogoProfile>("logoProfile")),
                [](CommandCall&, model::CollageConfig collage, model::CanvasConfig canvas,
                   std::optional<model::MarkerConfig> markers, std::optional<model::EdgeLabelConfig> label,
                   std::optional<model::LogoProfile> logo) -> model::Result<Job> {
                    return Job([collage = std::move(collage), canvas, markers, label = std::move(label),
                                logo = std::move(logo)]() -> Reply {
                        auto res = commands::prepare_collage_preview_impl(collage, canvas, markers, label, logo);
                        if (!res) return std::move(res).take_error();
                        return model::write_canvas_prepare_result(*res);
                    });
                }));
    // The variant and the language are passed on as plain strings without a check in this row, so
    // rejecting a bad value is left to the implementation. An absent unit becomes "metric" when
    // the job runs.
    t.add(
        command("export_calibration_pattern", RunKind::Worker, "Pattern export thread panicked",
                args(required<uint32_t>("widthMm"), required<uint32_t>("heightMm"), required<std::string>("variant"),
                     required<std::string>("lang"), optional<std::string>("unit"), required<std::string>("outputPath")),
                [](CommandCall&, uint32_t width, uint32_t height, std::string variant, std::string lang,
                   std::optional<std::string> unit, std::string output) -> model::Result<Job> {
                    return Job([=]() -> Reply {
                        auto st = commands::export_calibration_pattern_impl(width, height, variant, lang,
                                                                            unit.value_or("metric"), output);
                        if (!st) return std::move(st).take_error();
                        // Success has no data to report, but the reply must still be JSON, hence
                        // the literal null instead of an empty string.
                        return std::string("null");
                    });
                }));
}

}  // namespace vrl::lib
