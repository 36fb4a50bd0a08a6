/*
 * Turns the arguments of one export command and the active printer calibration into a pipeline
 * request, runs it on the calling thread and answers in compact JSON. Progress leaves as events
 * through the context: step 1 from here before the calibration is read, later steps from the
 * pipeline through a callback, and step 5 after a successful run. A failed or cancelled run
 * returns the error's text instead.
 */
#include "commands/export_command.hpp"

#include "commands/export.hpp"
#include "commands/file_names.hpp"
#include "model/json.hpp"
#include "store/calibration.hpp"

namespace vrl::commands {

std::string export_progress_json(uint32_t step, std::string_view label) {
    model::JsonValue v = model::JsonValue::object();
    v.set("step", step);
    v.set("totalSteps", 5u);
    v.set("label", label);
    return model::to_compact_json(v);
}

model::Result<std::string> export_canvas_worker(const ExportCanvasArgs& args, const CommandContext& ctx) {
    auto progress = [&ctx](uint32_t step, std::string_view label) {
        ctx.emit_event("export-progress", export_progress_json(step, label));
    };
    ExportRequest req;
    req.image_path = args.image_path;
    req.output_path = args.output_path;
    req.canvas = args.config;
    req.export_config = args.export_config;
    req.markers = args.marker_config;
    req.file_name = display_name(args.image_path);
    req.edge_label = args.edge_label_config.value_or(model::edge_label_config_default());
    progress(1, kStepLoadLabel);

    const store::CalibrationFactors factors = store::active_calibration_factors();
    // An orientation in the arguments wins over the calibration's; any value but Crosswise leaves
    // the flag false.
    const auto orientation = args.orientation ? args.orientation : factors.orientation;
    req.crosswise = orientation == model::PrintOrientation::Crosswise;
    req.feather = args.feather.value_or(3);
    req.crop = args.crop;
    req.logo = args.logo_profile;
    req.factor_length = factors.factor_length;
    req.factor_width = factors.factor_width;
    // The flag is borrowed, not copied, so a cancel set during the run is seen at the pipeline's
    // checkpoints.
    req.cancel = ctx.export_control ? &ctx.export_control->cancelled : nullptr;
    // Holds a reference to the local lambda, which is valid because export_impl calls it
    // synchronously.
    req.progress = [&progress](uint32_t step, const std::string& label) { progress(step, label); };

    ExportImplResult r = export_impl(req);
    if (!r.ok()) return model::err(r.error ? r.error->reply_text() : std::string("Export failed"));
    progress(5, kStepDoneLabel);
    model::JsonValue reply = model::JsonValue::object();
    reply.set("main", model::to_value(*r.result));
    reply.set("backside", model::JsonValue());
    return model::to_compact_json(reply);
}

}  // namespace vrl::commands
