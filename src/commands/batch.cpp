/*
 * Runs a list of export jobs on a thread pool and gathers their outcome into one result, with a
 * progress event for each job that succeeds or fails. batch_process_worker sets the pool size and
 * the memory budget and passes them to run_batch, which gives each list index to a pool thread.
 * There a job settles its canvas, estimates its memory, waits at the gate for that amount, exports
 * and reports through finish. The threads share the counters, the error list and the cancel flag;
 * a failed job is recorded and the others go on.
 */
#include "commands/batch.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <vector>
#include <mutex>

#include "commands/batch_pool.hpp"
#include "commands/file_names.hpp"
#include "image/decoders.hpp"
#include "image/image_header.hpp"
#include "image/order_metadata.hpp"
#include "model/json.hpp"
#include "model/numeric.hpp"

namespace vrl::commands {

std::string batch_result_json(const BatchResult& r) {
    model::JsonValue v = model::JsonValue::object();
    v.set("total", r.total);
    v.set("succeeded", r.succeeded);
    v.set("failed", r.failed);
    model::JsonArray errors;
    for (const auto& e : r.errors) {
        model::JsonValue o = model::JsonValue::object();
        o.set("fileName", e.file_name);
        o.set("error", e.error);
        errors.push_back(std::move(o));
    }
    v.set("errors", model::JsonValue(std::move(errors)));
    v.set("cancelled", r.cancelled);
    return model::to_compact_json(v);
}

std::string batch_progress_json(uint32_t current, uint32_t total, const std::string& file_name,
                                const std::optional<std::string>& error) {
    model::JsonValue v = model::JsonValue::object();
    v.set("current", current);
    v.set("total", total);
    v.set("currentFile", file_name);
    v.set("status", error ? "failed" : "complete");
    v.set("errorMessage", error ? model::JsonValue(*error) : model::JsonValue());
    return model::to_compact_json(v);
}

// A job with its own canvas takes it whole: the source's metadata is then not read and the range
// check does not apply. Otherwise the order replaces only width and height, and the other settings
// stay those of the shared canvas.
model::Result<model::CanvasConfig> batch_job_canvas_config(const model::BatchJob& job,
                                                           const model::CanvasConfig& shared) {
    if (job.config) return *job.config;
    model::CanvasConfig c = shared;
    if (auto order = image::read_order_metadata(job.input_path)) {
        // The ordering system's sizes run from 5 to 500 cm; anything else would print a wrong size.
        auto in_range = [](uint32_t mm) { return mm >= 50 && mm <= 5000; };
        // Both ends are allowed: 50 and 5000 pass, 49 and 5001 fail, and one side out of range is
        // enough to refuse the job.
        if (!in_range(order->width) || !in_range(order->height))
            return model::err(fmt::format("Order size {}x{} mm is outside 50 to 5000 mm", order->width, order->height));
        c.width_mm = order->width;
        c.height_mm = order->height;
    }
    return c;
}

namespace {

std::string_view wrap_file_name(model::WrapKind k) {
    switch (k) {
        case model::WrapKind::Mirror: return "mirror";
        case model::WrapKind::SolidColor: return "color";
        case model::WrapKind::Stretch: return "stretch";
        case model::WrapKind::AverageColor: return "average";
        case model::WrapKind::ImageWrap: return "imagewrap";
    }
    return "mirror";
}

}  // namespace

// The size in the name comes from the canvas passed in, so run_batch passes the one settled by
// batch_job_canvas_config, and an ordered size shows up in the name.
std::string batch_output_path(const std::string& input_path, const std::string& output_dir,
                              const model::CanvasConfig& canvas, const model::ExportConfig& export_config) {
    std::string name = fmt::format("{}_canvas_{}x{}_{}.{}", file_stem_or_output(input_path),
                                   model::sat_u32(canvas.width_mm), model::sat_u32(canvas.height_mm),
                                   wrap_file_name(canvas.wrap_method.kind), extension_for(export_config.format));
    return join_path(output_dir, name);
}

namespace {

// What the decoder holds beside the sheet: nothing much for a sequential JPEG (its rows stream),
// a progressive one's coefficients, and at most 8 bytes a pixel for any other source.
uint64_t decoder_bytes(const std::string& path, uint64_t pixels) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> head(256 * 1024);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    // A file shorter than 256 KiB fills only part of the buffer; cutting it to the bytes read
    // keeps the zero padding out of the header search.
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (auto frame = image::detail::jpeg_frame(head.data(), head.size()))
        return frame->progressive ? frame->coefficient_bytes : 0;
    return pixels * 8;
}

}  // namespace

// Derives the sheet from the source's size step by step: crop, then resolution, then picture and
// borders. Where a step refuses the job the result is 0, which reserves nothing at the gate and
// lets the job go on to the export.
uint64_t batch_job_memory_estimate(const std::string& input_path, const model::CanvasConfig& canvas,
                                   double factor_length, double factor_width, bool crosswise) {
    auto size = image::read_image_size(input_path, image::ImageFormat::Jpeg);
    if (!size.ok() || size->width == 0 || size->height == 0) return 0;
    if (check_canvas_lengths(canvas)) return 0;  // the export refuses it before any allocation
    const model::CropRect crop = centred_crop(size->width, size->height, canvas);
    const uint32_t dpi = export_resolution(crop.width, crop.height, canvas);
    const PixelSize picture = export_target_size(canvas, dpi, factor_length, factor_width, crosswise);
    const ExportGeometry g = export_geometry(canvas, dpi, factor_length, factor_width);
    SheetPlan plan;
    if (check_sheet_size(picture, canvas.wrap_method, g.wrap_px, g.back_margin_px, &plan)) return 0;
    // The first factor is widened so that the product is taken in 64 bits: 40000 x 40000 x 3 is
    // 4,800,000,000, more than 32 bits hold.
    const uint64_t sheet = uint64_t{plan.width} * plan.height * 3;
    // The rows stream through a few bands of 256 source rows on their way into the sheet.
    const uint64_t bands = 4 * 256 * (uint64_t{size->width} * 3 + uint64_t{plan.width} * 3);
    // With a source of 6000 x 4000 and a sheet 8000 wide, the bands come to 1024 x (18000 + 24000)
    // = 43,008,000 bytes; a source not recognised as a JPEG adds 24,000,000 x 8 = 192,000,000
    // more.
    return sheet + bands + decoder_bytes(input_path, uint64_t{size->width} * size->height);
}

// A failed job does not make the return value an error; a pool that cannot be built does. The
// pool's run blocks until the jobs have ended, which is why the lambdas may refer to the locals
// here and why the error list can be read afterwards without a lock.
model::Result<BatchResult> run_batch(const BatchArgs& args, const std::shared_ptr<ExportControl>& control,
                                     const CommandContext& ctx, const store::CalibrationFactors& factors,
                                     const BatchRunOptions& options) {
    BatchResult result;
    result.total = static_cast<uint32_t>(args.jobs.size());
    const std::atomic<bool>* cancel = control ? &control->cancelled : nullptr;
    auto cancelled = [cancel] { return cancel && cancel->load(); };
    if (args.jobs.empty()) {
        result.cancelled = cancelled();
        return result;
    }

    auto pool = BatchPool::create(options.threads);
    if (!pool.ok()) return model::err(fmt::format("Thread pool init failed: {}", pool.error()));

    const BatchExportFn run_export = options.export_fn ? options.export_fn : BatchExportFn(&export_impl);
    const model::EdgeLabelConfig label = args.edge_label_config.value_or(model::edge_label_config_default());
    MemoryGate gate(options.memory_budget);
    std::atomic<uint32_t> processed{0}, succeeded{0};
    std::mutex errors_mutex;

    // Called for a job that succeeded or failed but not for a cancelled one, so after a cancel
    // succeeded plus failed can be less than total. The atomic increment gives each call its own
    // number, yet two threads may emit 4 and 5 in either order.
    auto finish = [&](const std::string& name, const std::optional<std::string>& error) {
        const uint32_t current = ++processed;
        if (!error) {
            ++succeeded;
        } else {
            std::lock_guard lock(errors_mutex);
            result.errors.push_back({name, *error});
        }
        ctx.emit_event("batch-progress", batch_progress_json(current, result.total, name, error));
    };

    (*pool)->run(args.jobs.size(), [&](size_t i) {
        // After a cancel the pool still hands out the remaining indices, but each ends here at
        // once, so the batch drains quickly.
        if (cancelled()) return;
        const model::BatchJob& job = args.jobs[i];
        const std::string name = display_name(job.input_path);
        try {
            auto canvas = batch_job_canvas_config(job, args.config);
            if (!canvas.ok()) {
                finish(name, canvas.error());
                return;
            }
            const auto orientation = job.orientation ? job.orientation : factors.orientation;
            const bool crosswise = orientation == model::PrintOrientation::Crosswise;

            uint64_t estimate = options.memory_budget == UINT64_MAX
                                    ? 0
                                    : batch_job_memory_estimate(job.input_path, *canvas, factors.factor_length,
                                                                factors.factor_width, crosswise);
            uint64_t granted = 0;
            if (!gate.acquire(estimate, granted, cancelled)) return;  // cancelled while waiting
            // Returns the grant on each way out of the job: success, failure, cancel or exception.
            // Without it later jobs would wait for bytes nobody uses. It gives back granted, not
            // estimate, because the gate may have cut the amount to the budget.
            struct Release {
                MemoryGate& g;
                uint64_t n;
                ~Release() { g.release(n); }
            } release{gate, granted};
            if (cancelled()) return;

            ExportRequest req;
            req.image_path = job.input_path;
            req.output_path = batch_output_path(job.input_path, job.output_dir, *canvas, args.export_config);
            req.canvas = *canvas;
            req.export_config = args.export_config;
            req.markers = args.marker_config;
            req.edge_label = label;
            req.file_name = name;
            req.feather = args.feather.value_or(3);
            req.logo = args.logo_profile;
            req.factor_length = factors.factor_length;
            req.factor_width = factors.factor_width;
            req.crosswise = crosswise;
            req.cancel = cancel;
            ExportImplResult r = run_export(req);
            if (r.ok()) {
                finish(name, std::nullopt);
            } else if (r.error && r.error->is_cancelled()) {
                return;  // neither a success nor a failure
            } else {
                finish(name, r.error ? r.error->message() : std::string("Export failed"));
            }
        } catch (const std::exception& e) {
            // One job running out of memory must not lose the results of the others.
            finish(name, fmt::format("Export failed: {}", e.what()));
        }
    });

    result.succeeded = succeeded.load();
    result.failed = static_cast<uint32_t>(result.errors.size());
    result.cancelled = cancelled();
    return result;
}

model::Result<std::string> batch_process_worker(const BatchArgs& args, const CommandContext& ctx) {
    const store::CalibrationFactors factors = store::active_calibration_factors();
    BatchRunOptions options;
    options.threads = batch_pool_size();
    // Plans with 80% of what is available. Dividing first avoids overflow: 16,000,000,000 / 10 * 8
    // = 12,800,000,000. A reading of 0 means unknown and leaves the budget at UINT64_MAX, for
    // which run_batch makes no estimates.
    if (uint64_t avail = available_memory_bytes(); avail != 0) options.memory_budget = avail / 10 * 8;
    auto r = run_batch(args, ctx.export_control, ctx, factors, options);
    if (!r.ok()) return std::move(r).take_error();
    return batch_result_json(*r);
}

}  // namespace vrl::commands
