// The print-job family: image intake, exports, previews, batch and panel commands.
#include "commands/batch.hpp"
#include "commands/canvas_prepare.hpp"
#include "commands/export_command.hpp"
#include "commands/image_load.hpp"
#include "commands/multi_panel.hpp"
#include "lib/command_args.hpp"
#include "lib/command_families.hpp"
#include "store/calibration.hpp"

namespace vrl::lib {

using namespace vrl::model;
namespace cmd = vrl::commands;

namespace {

// The intake commands all take one `path` and differ only in their body and how they run.
CommandDef path_command(std::string name, RunKind kind, std::string panicked,
                        Result<std::string> (*body)(const std::string&)) {
    return {std::move(name), {"path"}, kind, std::move(panicked), [body](CommandCall& c) -> Result<Job> {
                VRL_ARG(path, c.arg<std::string>("path"));
                return Job([body, path]() -> Reply { return body(path); });
            }};
}

// A missing registration of the managed state is a programming error of the start-up.
Result<std::shared_ptr<ExportControl>> export_control(const CommandCall& c) {
    if (!c.ctx().export_control) return err("ExportControl is not registered");
    return c.ctx().export_control;
}

cmd::PanelExportFactors panel_factors(const std::optional<PrintOrientation>& requested) {
    const store::CalibrationFactors f = store::active_calibration_factors();
    const auto orientation = requested ? requested : f.orientation;
    return {f.factor_length, f.factor_width, orientation == PrintOrientation::Crosswise};
}

}  // namespace

void register_print_job_commands(CommandTable& t) {
    t.add(path_command("load_image", RunKind::Task, {}, &cmd::load_image));
    t.add(path_command("generate_thumbnail", RunKind::Worker, "Thumbnail thread panicked", &cmd::generate_thumbnail));
    t.add(path_command("generate_filmstrip_thumbnail", RunKind::Worker, "Thumbnail thread panicked",
                       &cmd::generate_filmstrip_thumbnail));
    t.add(path_command("generate_source_preview", RunKind::Worker, "Source preview thread panicked",
                       &cmd::generate_source_preview));

    t.add({"export_canvas",
           {"imagePath", "outputPath", "config", "exportConfig", "markerConfig", "edgeLabelConfig", "crop", "feather",
            "backsideConfig", "logoProfile", "orientation"},
           RunKind::Worker,
           "Export thread panicked",
           [](CommandCall& c) -> Result<Job> {
               cmd::ExportCanvasArgs a;
               VRL_ARG(image_path, c.arg<std::string>("imagePath"));
               VRL_ARG(output_path, c.arg<std::string>("outputPath"));
               VRL_ARG(config, c.arg<CanvasConfig>("config"));
               VRL_ARG(export_config, c.arg<ExportConfig>("exportConfig"));
               VRL_ARG(marker_config, c.arg<MarkerConfig>("markerConfig"));
               VRL_ARG(edge_label, c.opt<EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(crop, c.opt<CropRect>("crop"));
               VRL_ARG(feather, c.opt<uint32_t>("feather"));
               VRL_ARG(backside, c.opt<BacksideConfig>("backsideConfig"));
               VRL_ARG(logo, c.opt<LogoProfile>("logoProfile"));
               VRL_ARG(orientation, c.opt<PrintOrientation>("orientation"));
               a = {image_path, output_path, config, export_config, marker_config, edge_label, crop, feather,
                    backside, logo, orientation};
               VRL_ARG(control, export_control(c));
               control->cancelled.exchange(false);
               return Job([a = std::move(a), ctx = c.ctx()]() -> Reply { return cmd::export_canvas_worker(a, ctx); });
           }});

    t.add({"export_triptych",
           {"imagePath", "outputDir", "config", "triptychConfig", "exportConfig", "markerConfig", "edgeLabelConfig",
            "crop", "feather", "orientation"},
           RunKind::Worker,
           "Triptych export thread panicked",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(image_path, c.arg<std::string>("imagePath"));
               VRL_ARG(output_dir, c.arg<std::string>("outputDir"));
               VRL_ARG(config, c.arg<CanvasConfig>("config"));
               VRL_ARG(triptych, c.arg<TriptychConfig>("triptychConfig"));
               VRL_ARG(export_config, c.arg<ExportConfig>("exportConfig"));
               VRL_ARG(marker_config, c.arg<MarkerConfig>("markerConfig"));
               VRL_ARG(edge_label, c.opt<EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(crop, c.opt<CropRect>("crop"));
               VRL_ARG(feather, c.opt<uint32_t>("feather"));
               VRL_ARG(orientation, c.opt<PrintOrientation>("orientation"));
               cmd::TriptychArgs a{image_path, output_dir, config, triptych, export_config, marker_config,
                                   edge_label, crop, feather, orientation};
               return Job([a = std::move(a)]() -> Reply {
                   auto out = cmd::export_triptych_impl(a, panel_factors(a.orientation));
                   if (!out.ok()) return err(out.error->message());  // cancelled is never the case here
                   return model::to_compact(out.results);
               });
           }});

    t.add({"export_multi_panel",
           {"imagePath", "outputDir", "multiPanelConfig", "panelRects", "canvasConfig", "exportConfig",
            "markerConfig", "edgeLabelConfig", "feather", "backsideConfig", "logoProfile", "orientation"},
           RunKind::Worker,
           "Multi-panel export thread panicked",
           [](CommandCall& c) -> Result<Job> {
               // This command clears the flag as it starts, before its arguments are read.
               VRL_ARG(control, export_control(c));
               control->cancelled.exchange(false);
               VRL_ARG(image_path, c.arg<std::string>("imagePath"));
               VRL_ARG(output_dir, c.arg<std::string>("outputDir"));
               VRL_ARG(mpc, c.arg<MultiPanelConfig>("multiPanelConfig"));
               VRL_ARG(rects, c.arg<std::vector<PanelSourceRect>>("panelRects"));
               VRL_ARG(canvas, c.arg<CanvasConfig>("canvasConfig"));
               VRL_ARG(export_config, c.arg<ExportConfig>("exportConfig"));
               VRL_ARG(marker_config, c.arg<MarkerConfig>("markerConfig"));
               VRL_ARG(edge_label, c.opt<EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(feather, c.opt<uint32_t>("feather"));
               VRL_ARG(backside, c.opt<BacksideConfig>("backsideConfig"));
               VRL_ARG(logo, c.opt<LogoProfile>("logoProfile"));
               VRL_ARG(orientation, c.opt<PrintOrientation>("orientation"));
               cmd::MultiPanelArgs a{image_path, output_dir, mpc,      rects, canvas,      export_config,
                                     marker_config, edge_label, feather, backside, logo, orientation};
               return Job([a = std::move(a), ctx = c.ctx(), control]() -> Reply {
                   auto progress = [&ctx](uint32_t panel, uint32_t total) {
                       ctx.emit_event("multi-panel-export-progress", cmd::multi_panel_progress_json(panel, total));
                   };
                   auto out = cmd::export_multi_panel_impl(a, panel_factors(a.orientation), &control->cancelled,
                                                           progress);
                   if (!out.ok()) return err(out.error->reply_text());
                   return model::to_compact(out.results);
               });
           }});

    t.add({"batch_process",
           {"jobs", "config", "exportConfig", "markerConfig", "feather", "edgeLabelConfig", "logoProfile"},
           RunKind::Worker,
           "Batch thread panicked",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(jobs, c.arg<std::vector<BatchJob>>("jobs"));
               VRL_ARG(config, c.arg<CanvasConfig>("config"));
               VRL_ARG(export_config, c.arg<ExportConfig>("exportConfig"));
               VRL_ARG(marker_config, c.arg<MarkerConfig>("markerConfig"));
               VRL_ARG(feather, c.opt<uint32_t>("feather"));
               VRL_ARG(edge_label, c.opt<EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(logo, c.opt<LogoProfile>("logoProfile"));
               VRL_ARG(control, export_control(c));
               control->cancelled.store(false);
               cmd::BatchArgs a{std::move(jobs), config, export_config, marker_config, feather, edge_label, logo};
               return Job([a = std::move(a), ctx = c.ctx()]() -> Reply { return cmd::batch_process_worker(a, ctx); });
           }});

    t.add({"prepare_canvas",
           {"imagePath", "config", "crop", "feather", "markerConfig", "edgeLabelConfig", "fileName", "logoProfile",
            "sourcePreview", "origWidth", "origHeight", "multiPanelConfig", "currentPanelIndex", "previewLongEdge",
            "fullSource"},
           RunKind::Worker,
           "Prepare thread panicked",
           [](CommandCall& c) -> Result<Job> {
               cmd::PrepareCanvasArgs a;
               VRL_ARG(image_path, c.arg<std::string>("imagePath"));
               VRL_ARG(config, c.arg<CanvasConfig>("config"));
               VRL_ARG(crop, c.opt<CropRect>("crop"));
               VRL_ARG(feather, c.opt<uint32_t>("feather"));
               VRL_ARG(markers, c.opt<MarkerConfig>("markerConfig"));
               VRL_ARG(edge_label, c.opt<EdgeLabelConfig>("edgeLabelConfig"));
               VRL_ARG(file_name, c.opt<std::string>("fileName"));
               VRL_ARG(logo, c.opt<LogoProfile>("logoProfile"));
               VRL_ARG(source_preview, c.opt<std::string>("sourcePreview"));
               VRL_ARG(orig_width, c.opt<uint32_t>("origWidth"));
               VRL_ARG(orig_height, c.opt<uint32_t>("origHeight"));
               VRL_ARG(mpc, c.opt<MultiPanelConfig>("multiPanelConfig"));
               VRL_ARG(current, c.opt<uint32_t>("currentPanelIndex"));
               VRL_ARG(long_edge, c.opt<uint32_t>("previewLongEdge"));
               VRL_ARG(full_source, c.opt<bool>("fullSource"));
               a = {image_path, config, crop, feather, markers, edge_label, file_name, logo, source_preview,
                    orig_width, orig_height, mpc, current, long_edge, full_source};
               return Job([a = std::move(a)]() -> Reply {
                   auto r = cmd::prepare_canvas_impl(a);
                   if (!r) return std::move(r).take_error();
                   return model::to_compact(*r);
               });
           }});

    t.add({"prepare_assembly_view",
           {"imagePath", "multiPanelConfig", "panelRects", "canvasConfig", "sourcePreview", "origWidth", "origHeight"},
           RunKind::Worker,
           "Assembly view task cancelled",
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(image_path, c.arg<std::string>("imagePath"));
               VRL_ARG(mpc, c.arg<MultiPanelConfig>("multiPanelConfig"));
               VRL_ARG(rects, c.arg<std::vector<PanelSourceRect>>("panelRects"));
               VRL_ARG(canvas, c.arg<CanvasConfig>("canvasConfig"));
               VRL_ARG(source_preview, c.opt<std::string>("sourcePreview"));
               VRL_ARG(orig_width, c.opt<uint32_t>("origWidth"));
               VRL_ARG(orig_height, c.opt<uint32_t>("origHeight"));
               cmd::AssemblyViewArgs a{image_path, mpc, rects, canvas, source_preview, orig_width, orig_height};
               return Job([a = std::move(a)]() -> Reply {
                   auto r = cmd::prepare_assembly_view_impl(a);
                   if (!r) return std::move(r).take_error();
                   return cmd::assembly_view_json(*r);
               });
           }});

    t.add({"calculate_panel_arrangement",
           {"multiPanelConfig", "imageWidth", "imageHeight", "frameDepthMm", "isImageWrap"},
           RunKind::Task,
           {},
           [](CommandCall& c) -> Result<Job> {
               VRL_ARG(mpc, c.arg<MultiPanelConfig>("multiPanelConfig"));
               VRL_ARG(w, c.arg<uint32_t>("imageWidth"));
               VRL_ARG(h, c.arg<uint32_t>("imageHeight"));
               VRL_ARG(depth, c.arg<double>("frameDepthMm"));
               VRL_ARG(wrap, c.arg<bool>("isImageWrap"));
               return Job([=]() -> Reply {
                   auto r = cmd::calculate_panel_arrangement(mpc, w, h, depth, wrap);
                   if (!r) return std::move(r).take_error();
                   return model::to_compact(*r);
               });
           }});

    t.add({"cancel_export", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> Result<Job> {
               VRL_ARG(control, export_control(c));
               return Job([control]() -> Reply {
                   control->cancelled.store(true);
                   return std::string("null");
               });
           }});
}

}  // namespace vrl::lib
