#pragma once
// Batch export: many source files through the export pipeline with one set of settings, in
// parallel on the batch's own pool.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/export.hpp"
#include "commands/command_context.hpp"
#include "model/records.hpp"
#include "model/result.hpp"
#include "store/calibration.hpp"

namespace vrl::commands {

struct BatchArgs {
    std::vector<model::BatchJob> jobs;
    model::CanvasConfig config;
    model::ExportConfig export_config;
    model::MarkerConfig marker_config;
    std::optional<uint32_t> feather;
    std::optional<model::EdgeLabelConfig> edge_label_config;
    std::optional<model::LogoProfile> logo_profile;
};

struct BatchError {
    std::string file_name;
    std::string error;
};

struct BatchResult {
    uint32_t total = 0;
    uint32_t succeeded = 0;
    uint32_t failed = 0;
    std::vector<BatchError> errors;
    bool cancelled = false;
};

std::string batch_result_json(const BatchResult& r);
// The "batch-progress" payload of a finished job; `error` none for "complete".
std::string batch_progress_json(uint32_t current, uint32_t total, const std::string& file_name,
                                const std::optional<std::string>& error);

// The job's own canvas, or the shared one sized by the order the source carries. An ordered
// size outside the file-name rule's 50 to 5000 mm fails the job.
model::Result<model::CanvasConfig> batch_job_canvas_config(const model::BatchJob& job,
                                                           const model::CanvasConfig& shared);

// "{stem}_canvas_{W}x{H}_{wrap}.{ext}" in the output folder.
std::string batch_output_path(const std::string& input_path, const std::string& output_dir,
                              const model::CanvasConfig& canvas, const model::ExportConfig& export_config);

// Bytes the job will hold at its peak: the sheet (one for a crosswise print too: the writer turns
// its rows as it takes them), the bands its rows stream through, and what the decoder keeps (a
// progressive JPEG's coefficients; a source decoded whole).
// 0 when the source's header cannot be read (the job then fails early at decoding).
uint64_t batch_job_memory_estimate(const std::string& input_path, const model::CanvasConfig& canvas,
                                   double factor_length, double factor_width, bool crosswise);

// How a job is exported: export_impl, or a stand-in in tests.
using BatchExportFn = std::function<ExportImplResult(const ExportRequest&)>;

struct BatchRunOptions {
    size_t threads = 1;
    uint64_t memory_budget = UINT64_MAX;
    BatchExportFn export_fn;  // empty: export_impl
};

// Builds the pool and runs every job; the error is "Thread pool init failed: {}".
model::Result<BatchResult> run_batch(const BatchArgs& args, const std::shared_ptr<ExportControl>& control,
                                     const CommandContext& ctx, const store::CalibrationFactors& factors,
                                     const BatchRunOptions& options);

// The worker of batch_process: calibration once, a pool of batch_pool_size() threads, a memory
// budget from what the system has available; the reply JSON or the error text.
model::Result<std::string> batch_process_worker(const BatchArgs& args, const CommandContext& ctx);

}  // namespace vrl::commands
