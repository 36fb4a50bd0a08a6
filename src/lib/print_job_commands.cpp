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
                        model::Result<std::string> (*body)(const std::string&)) {
    // `body` is a plain function pointer, so the intake commands share this one wrapper.
    return command(std::move(name), kind, std::move(panicked), args(required<std::string>("path")),
                   [body](CommandCall&, std::string path) -> model::Result<Job> {
                       // The Job owns the path and the pointer and holds nothing of the
                       // CommandCall, which is gone by the time a worker runs it.
                       return Job([body, path = std::move(path)]() -> Reply { return body(path); });
                   });
}

// A missing registration of the managed state is a programming error of the start-up.
model::Result<std::shared_ptr<ExportControl>> export_control(const CommandCall& c) {
    // Gives a copy of the shared pointer rather than a reference, so a Job can keep the control
    // alive after the call has ended.
    if (!c.ctx().export_control) return model::err("ExportControl is not registered");
    return c.ctx().export_control;
}

// An orientation given with the call wins over the calibrated one, while both factors come from
// the active calibration either way. It is called inside the Jobs, so the calibration that counts
// is the one active when the export runs, not when the call came in.
cmd::PanelExportFactors panel_factors(const std::optional<PrintOrientation>& requested) {
    const store::CalibrationFactors f = store::active_calibration_factors();
    const auto orientation = requested ? requested : f.orientation;
    return {f.factor_length, f.factor_width, orientation == PrintOrientation::Crosswise};
}

}  // namespace

// Most rows follow one pattern: the values read are packed into the command's argument struct, the
// struct is moved into the Job, and the Job turns the result into a Reply. The struct is filled by
// position, so the order of the row must be the order of its members. export_canvas,
// export_multi_panel and batch_process also clear the cancel flag that cancel_export sets.
void register_print_job_commands(CommandTable& t) {
    // Runs without a thread of its own, so the text for a lost worker stays empty.
    t.add(path_command("load_image", RunKind::Task, {}, &cmd::load_image));
    t.add(path_command("generate_thumbnail", RunKind::Worker, "Thumbnail thread panicked", &cmd::generate_thumbnail));
    t.add(path_command("generate_filmstrip_thumbnail", RunKind::Worker, "Thumbnail thread panicked",
                       &cmd::generate_filmstrip_thumbnail));
    t.add(path_command("generate_source_preview", RunKind::Worker, "Source preview thread panicked",
                       &cmd::generate_source_preview));

    // imagePath and outputPath are both strings: swapping them in the row would still compile and
    // exchange source and target.
    t.add(command(
        "export_canvas", RunKind::Worker, "Export thread panicked",
        args(required<std::string>("imagePath"), required<std::string>("outputPath"), required<CanvasConfig>("config"),
             required<ExportConfig>("exportConfig"), required<MarkerConfig>("markerConfig"),
             optional<EdgeLabelConfig>("edgeLabelConfig"), optional<CropRect>("crop"), optional<uint32_t>("feather"),
             optional<BacksideConfig>("backsideConfig"), optional<LogoProfile>("logoProfile"),
             optional<PrintOrientation>("orientation")),
        [](CommandCall& c, auto&&... values) -> model::Result<Job> {
            cmd::ExportCanvasArgs a{std::move(values)...};
            VRL_ARG(control, export_control(c));
            // Cleared while preparing, after the arguments have been read: a call with bad
            // arguments leaves the flag alone, and a cancel left over from an earlier run does not
            // stop this one. The old value that exchange returns is not needed.
            control->cancelled.exchange(false);
            // A Job is a std::function, so whatever it captures must be copyable; the context is
            // taken as a copy because the call does not live long enough.
            return Job([a = std::move(a), ctx = c.ctx()]() -> Reply { return cmd::export_canvas_worker(a, ctx); });
        }));

    // Takes no part in cancelling: it neither asks for the ExportControl nor clears or passes on
    // its flag.
    t.add(command(
        "export_triptych", RunKind::Worker, "Triptych export thread panicked",
        args(required<std::string>("imagePath"), required<std::string>("outputDir"), required<CanvasConfig>("config"),
             required<TriptychConfig>("triptychConfig"), required<ExportConfig>("exportConfig"),
             required<MarkerConfig>("markerConfig"), optional<EdgeLabelConfig>("edgeLabelConfig"),
             optional<CropRect>("crop"), optional<uint32_t>("feather"), optional<PrintOrientation>("orientation")),
        [](CommandCall&, auto&&... values) -> model::Result<Job> {
            cmd::TriptychArgs a{std::move(values)...};
            return Job([a = std::move(a)]() -> Reply {
                // Runs on the worker thread, so reading the calibration does not hold up the
                // caller.
                auto out = cmd::export_triptych_impl(a, panel_factors(a.orientation));
                if (!out.ok()) return model::err(out.error->message());  // cancelled is never the case here
                return model::to_compact(out.results);
            });
        }));

    // This command clears the cancel flag as it starts, before its arguments are read.
    static constexpr auto kMultiPanelArgs =
        args(required<std::string>("imagePath"), required<std::string>("outputDir"),
             required<MultiPanelConfig>("multiPanelConfig"), required<std::vector<PanelSourceRect>>("panelRects"),
             required<CanvasConfig>("canvasConfig"), required<ExportConfig>("exportConfig"),
             required<MarkerConfig>("markerConfig"), optional<EdgeLabelConfig>("edgeLabelConfig"),
             optional<uint32_t>("feather"), optional<BacksideConfig>("backsideConfig"),
             optional<LogoProfile>("logoProfile"), optional<PrintOrientation>("orientation"));
    // Written as a plain row instead of through command(), because the body has to act before its
    // arguments are read. keys() and read() come from the same list, so the order in the row and
    // the order of reading cannot drift apart.
    t.add({"export_multi_panel", kMultiPanelArgs.keys(), RunKind::Worker, "Multi-panel export thread panicked",
           [](CommandCall& c) -> model::Result<Job> {
               VRL_ARG(control, export_control(c));
               // Unlike in export_canvas, a call whose arguments then turn out to be invalid has
               // already cleared the flag.
               control->cancelled.exchange(false);
               // References are enough for this inner function, since it has to finish before read
               // can return its Job. The Job below outlives both and therefore takes its own
               // copies.
               return kMultiPanelArgs.read(c, [&c, &control](auto&&... values) -> model::Result<Job> {
                   cmd::MultiPanelArgs a{std::move(values)...};
                   return Job([a = std::move(a), ctx = c.ctx(), control]() -> Reply {
                       // Refers to the Job's own copy of the context, which lasts as long as the
                       // export does. The events are sent from the worker thread.
                       auto progress = [&ctx](uint32_t panel, uint32_t total) {
                           ctx.emit_event("multi-panel-export-progress", cmd::multi_panel_progress_json(panel, total));
                       };
                       // The export gets the bare address of the flag; the captured `control`
                       // keeps that address valid until the Job is destroyed.
                       auto out =
                           cmd::export_multi_panel_impl(a, panel_factors(a.orientation), &control->cancelled, progress);
                       if (!out.ok()) return model::err(out.error->reply_text());
                       return model::to_compact(out.results);
                   });
               });
           }});

    // Here feather comes before edgeLabelConfig, the other way round from the export rows, because
    // the values follow the member order of BatchArgs.
    t.add(command("batch_process", RunKind::Worker, "Batch thread panicked",
                  args(required<std::vector<BatchJob>>("jobs"), required<CanvasConfig>("config"),
                       required<ExportConfig>("exportConfig"), required<MarkerConfig>("markerConfig"),
                       optional<uint32_t>("feather"), optional<EdgeLabelConfig>("edgeLabelConfig"),
                       optional<LogoProfile>("logoProfile")),
                  [](CommandCall& c, auto&&... values) -> model::Result<Job> {
                      cmd::BatchArgs a{std::move(values)...};
                      VRL_ARG(control, export_control(c));
                      // Same effect as the exchange in the export commands: a cancel meant for an
                      // earlier run does not end this batch at once.
                      control->cancelled.store(false);
                      return Job(
                          [a = std::move(a), ctx = c.ctx()]() -> Reply { return cmd::batch_process_worker(a, ctx); });
                  }));

    // Several neighbours share a type, such as origWidth and origHeight or currentPanelIndex and
    // previewLongEdge. Exchanging two of them compiles without complaint, so compare the row with
    // PrepareCanvasArgs after any change.
    t.add(command("prepare_canvas", RunKind::Worker, "Prepare thread panicked",
                  args(required<std::string>("imagePath"), required<CanvasConfig>("config"), optional<CropRect>("crop"),
                       optional<uint32_t>("feather"), optional<MarkerConfig>("markerConfig"),
                       optional<EdgeLabelConfig>("edgeLabelConfig"), optional<std::string>("fileName"),
                       optional<LogoProfile>("logoProfile"), optional<std::string>("sourcePreview"),
                       optional<uint32_t>("origWidth"), optional<uint32_t>("origHeight"),
                       optional<MultiPanelConfig>("multiPanelConfig"), optional<uint32_t>("currentPanelIndex"),
                       optional<uint32_t>("previewLongEdge"), optional<bool>("fullSource")),
                  [](CommandCall&, auto&&... values) -> model::Result<Job> {
                      cmd::PrepareCanvasArgs a{std::move(values)...};
                      return Job([a = std::move(a)]() -> Reply {
                          auto r = cmd::prepare_canvas_impl(a);
                          // The result is not needed any more, so its error is moved out into the
                          // Reply rather than copied.
                          if (!r) return std::move(r).take_error();
                          return model::to_compact(*r);
                      });
                  }));

    // Only previews, so it needs neither the ExportControl nor the context.
    t.add(command(
        "prepare_assembly_view", RunKind::Worker, "Assembly view task cancelled",
        args(required<std::string>("imagePath"), required<MultiPanelConfig>("multiPanelConfig"),
             required<std::vector<PanelSourceRect>>("panelRects"), required<CanvasConfig>("canvasConfig"),
             optional<std::string>("sourcePreview"), optional<uint32_t>("origWidth"), optional<uint32_t>("origHeight")),
        [](CommandCall&, auto&&... values) -> model::Result<Job> {
            cmd::AssemblyViewArgs a{std::move(values)...};
            return Job([a = std::move(a)]() -> Reply {
                auto r = cmd::prepare_assembly_view_impl(a);
                if (!r) return std::move(r).take_error();
                // This result has its own writer instead of to_compact; the text must still be
                // compact JSON, as any successful Reply is.
                return cmd::assembly_view_json(*r);
            });
        }));

    // The five values arrive as named parameters rather than in a struct. imageWidth and
    // imageHeight share a type, so their order here must match the row.
    t.add(command(
        "calculate_panel_arrangement", RunKind::Task, {},
        args(required<MultiPanelConfig>("multiPanelConfig"), required<uint32_t>("imageWidth"),
             required<uint32_t>("imageHeight"), required<double>("frameDepthMm"), required<bool>("isImageWrap")),
        [](CommandCall&, MultiPanelConfig mpc, uint32_t w, uint32_t h, double depth, bool wrap) -> model::Result<Job> {
            // Copies all five values, as the parameters are gone when the Job runs.
            return Job([=]() -> Reply {
                auto r = cmd::calculate_panel_arrangement(mpc, w, h, depth, wrap);
                if (!r) return std::move(r).take_error();
                return model::to_compact(*r);
            });
        }));

    // Runs inside dispatch_command, so the flag is set before the dispatch returns and does not
    // wait for the task runtime. It only sets the flag: a running export stops when its own code
    // next looks at it. With no export running the answer is still a success, and the flag stays
    // set until one of the clearing commands starts.
    t.add({"cancel_export", {}, RunKind::AtOnce, {}, [](CommandCall& c) -> model::Result<Job> {
               VRL_ARG(control, export_control(c));
               return Job([control]() -> Reply {
                   control->cancelled.store(true);
                   return std::string("null");
               });
           }});
}

}  // namespace vrl::lib
