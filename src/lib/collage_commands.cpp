// The collage and calibration-pattern family: collage print and preview, the test pattern.
#include "commands/calibration_pattern.hpp"
#include "commands/collage.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"
#include "model/records.hpp"
#include "store/calibration.hpp"

namespace vrl::lib {

void register_collage_commands(CommandTable& t) {
    t.add({"export_collage",
           {"collageConfig", "canvasConfig", "exportConfig", "markerConfig", "edgeLabelConfig", "logoProfile",
            "outputPath", "feather", "orientation"},
           RunKind::Worker,
           "Collage export thread panicked",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(collage, c.arg<model::CollageConfig>("collageConfig"));
               VRL_ARG(canvas, c.arg<model::CanvasConfig>("canvasConfig"));
               VRL_ARG(export_config, c.arg<model::ExportConfig>("exportConfig"));
               VRL_ARG(markers, c.arg<model::MarkerConfig>("markerConfig"));
               VRL_ARG(label, c.opt<model::EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(logo, c.opt<model::LogoProfile>("logoProfile"));
               VRL_ARG(output, c.arg<std::string>("outputPath"));
               VRL_ARG(feather, c.opt<double>("feather"));  // read, never used: collages feather 3 px
               (void)feather;
               VRL_ARG(orientation, c.opt<model::PrintOrientation>("orientation"));
               commands::CollageExportRequest r{std::move(collage), std::move(canvas), export_config, markers,
                                                std::move(label), std::move(logo), std::move(output)};
               return Job([r = std::move(r), orientation]() mutable -> Reply {
                   auto factors = store::active_calibration_factors();
                   r.factor_length = factors.factor_length;
                   r.factor_width = factors.factor_width;
                   r.crosswise = commands::collage_is_crosswise(orientation, factors.orientation);
                   auto res = commands::export_collage_impl(r);
                   if (!res) return std::move(res).take_error();
                   return model::write_export_result(*res);
               });
           }});
    t.add({"prepare_collage_preview",
           {"collageConfig", "canvasConfig", "markerConfig", "edgeLabelConfig", "logoProfile"},
           RunKind::Worker,
           "Collage preview cancelled",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(collage, c.arg<model::CollageConfig>("collageConfig"));
               VRL_ARG(canvas, c.arg<model::CanvasConfig>("canvasConfig"));
               VRL_ARG(markers, c.opt<model::MarkerConfig>("markerConfig"));
               VRL_ARG(label, c.opt<model::EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(logo, c.opt<model::LogoProfile>("logoProfile"));
               return Job([collage = std::move(collage), canvas, markers, label = std::move(label),
                           logo = std::move(logo)]() -> Reply {
                   auto res = commands::prepare_collage_preview_impl(collage, canvas, markers, label, logo);
                   if (!res) return std::move(res).take_error();
                   return model::write_canvas_prepare_result(*res);
               });
           }});
    t.add({"export_calibration_pattern",
           {"widthMm", "heightMm", "variant", "lang", "unit", "outputPath"},
           RunKind::Worker,
           "Pattern export thread panicked",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(width, c.arg<uint32_t>("widthMm"));
               VRL_ARG(height, c.arg<uint32_t>("heightMm"));
               VRL_ARG(variant, c.arg<std::string>("variant"));
               VRL_ARG(lang, c.arg<std::string>("lang"));
               VRL_ARG(unit, c.opt<std::string>("unit"));
               VRL_ARG(output, c.arg<std::string>("outputPath"));
               return Job([=]() -> Reply {
                   auto st = commands::export_calibration_pattern_impl(width, height, variant, lang,
                                                                       unit.value_or("metric"), output);
                   if (!st) return std::move(st).take_error();
                   return std::string("null");
               });
           }});
}

}  // namespace vrl::lib
