// The print-job commands through the real command table, on small photographs made in code.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <filesystem>
#include <mutex>
#include <set>

#include "commands/batch.hpp"
#include "commands/canvas_prepare.hpp"
#include "image/base64.hpp"
#include "image/intake_fixtures.hpp"
#include "image/print_file.hpp"
#include "lib/call_waiter.hpp"
#include "lib/command_table.hpp"
#include "model/json.hpp"
#include "commands/multi_panel.hpp"

using namespace vrl;
using namespace vrl::lib;
using vrl::test::CallWaiter;
using vrl::test::EventLog;
using vrl::test::TempDir;
namespace fs = std::filesystem;

namespace {

// 60 x 40 mm face at 100 dpi: small sheets, quick exports.
const std::string kCanvas =
    R"({"widthMm":60,"heightMm":40,"frameDepthMm":5,"overlapMm":2,"backMarginMm":5,"wrapMethod":{"type":"mirror"},"outputDpi":100})";
// The tiffCompression key is left out, and every test that exports with these settings still
// expects to succeed, so the parser has to treat that key as optional.
const std::string kExport = R"({"format":"tiff","jpegQuality":90,"includeMarkers":true})";
const std::string kMarkers =
    R"({"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2})";

// What one dispatched command produced: its single reply, and the events as pairs of name and JSON
// payload, in the order the log received them.
struct Outcome {
    Answer answer;
    std::vector<std::pair<std::string, std::string>> events;
};

// Dispatches and waits; `on_event` may act on the context (cancel) as events arrive.
Outcome run(std::string_view name, const std::string& args,
            std::function<void(AppContext&, const std::string&, const std::string&)> on_event = {}) {
    // The log and the context are held by shared pointers, and the emit callback below holds its
    // own copies of the sink and of on_event.
    auto log = std::make_shared<EventLog>();
    auto ctx = std::make_shared<AppContext>(make_app_context());
    auto sink = log->sink();
    // The callback keeps a raw pointer to the context. A copy of the shared pointer stored in the
    // context's own member would form a cycle that keeps the context alive.
    ctx->emit = [ctx_raw = ctx.get(), sink, on_event](const std::string& n, const std::string& p) {
        // The event is logged before on_event sees it, so a handler that cancels at step 2 still
        // finds step 2 in the recorded list. The expected lists in the cancel test depend on this
        // order.
        sink(n, p);
        if (on_event) on_event(*ctx_raw, n, p);
    };
    CallWaiter w;
    // EXPECT is used and not ASSERT because a gtest ASSERT returns without a value, which does not
    // compile in a function that returns an Outcome.
    EXPECT_TRUE(dispatch_command(*ctx, name, args, w.responder()));
    auto a = w.wait();
    EXPECT_TRUE(a.has_value()) << name;
    // With no reply the caller gets a failed Answer with a readable body, so its own checks fail
    // with a message and no empty optional is dereferenced.
    Outcome o{a.value_or(Answer{false, "<no answer>"}), log->events()};
    ctx->emit = nullptr;  // drop the context's reference to itself
    return o;
}

// Reduces the event list to the step numbers of the export-progress events, in order of arrival;
// events with other names are skipped. The payload and its step key are dereferenced without a
// check, so a malformed event would break the test run and not just fail one expectation.
std::vector<uint32_t> steps(const Outcome& o) {
    std::vector<uint32_t> out;
    for (const auto& [name, payload] : o.events) {
        if (name != "export-progress") continue;
        auto v = model::parse_json(payload);
        out.push_back(static_cast<uint32_t>(v->find("step")->as_uint()));
    }
    return out;
}

// Used for paths, so that a character with a meaning in JSON cannot end the string early.
std::string q(const std::string& s) { return model::quote_json(s); }

// Builds the argument object for export_canvas. The extra text is pasted directly after the marker
// settings, so it has to be empty or start with a comma, as in ,"crop":null. The doubled braces
// are how fmt writes a literal brace.
std::string export_args(const std::string& image, const std::string& out, const std::string& extra = "") {
    return fmt::format(R"({{"imagePath":{},"outputPath":{},"config":{},"exportConfig":{},"markerConfig":{}{}}})",
                       q(image), q(out), kCanvas, kExport, kMarkers, extra);
}

// The batch settings of these tests, with no jobs yet.
commands::BatchArgs batch_args() {
    commands::BatchArgs args;
    // The three parse results are dereferenced unchecked, which holds only as long as the JSON
    // constants above stay valid for their types.
    args.config = *model::from_json<model::CanvasConfig>(kCanvas);
    args.export_config = *model::from_json<model::ExportConfig>(kExport);
    args.marker_config = *model::from_json<model::MarkerConfig>(kMarkers);
    return args;
}

// What a stand-in export reports: done, no file details.
commands::ExportImplResult export_succeeded() {
    commands::ExportImplResult ok;
    ok.result = model::ExportResult{};
    return ok;
}

// Makes input photographs inside one temporary folder. Several tests also send their output to
// this folder, so inputs and outputs need names that do not collide.
struct Photos {
    TempDir dir;
    std::string good(const std::string& name = "photo.jpg", uint32_t w = 600, uint32_t h = 400) {
        std::string p = dir.file(name);
        vrl::test::write_bytes(p, vrl::test::make_jpeg(w, h, 90));
        return p;
    }
    // The file exists and starts like a JPEG but stops after a few bytes, so the failure has to
    // come from decoding it and not from a missing path.
    std::string corrupt(const std::string& name = "broken.jpg") {
        std::string p = dir.file(name);
        vrl::test::write_bytes(p, vrl::test::Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1});
        return p;
    }
    // Writes a readable JPEG that carries order text in a comment segment right after the start
    // marker. Only the size part varies, given as width x height in millimetres, for example
    // 300x200.
    std::string ordered(const std::string& name, const std::string& size) {
        std::string text = "order=A17|item=3|customer=X|size=" + size;
        vrl::test::Bytes payload(text.begin(), text.end());
        std::string p = dir.file(name);
        vrl::test::write_bytes(
            p, vrl::test::insert_after_soi(vrl::test::make_jpeg(600, 400, 90), {vrl::test::segment(0xFE, payload)}));
        return p;
    }
};

}  // namespace

// Follows one export from the first event to the file on disk, then repeats it with a bad crop.
// Null for crop and orientation has to be accepted here and the export has to succeed.
TEST(ExportCanvas, EventsInOrderAndTheReplyWithNoBackside) {
    Photos ph;
    const std::string src = ph.good(), out = ph.dir.file("out.tiff");
    Outcome o = run("export_canvas", export_args(src, out, R"(,"crop":null,"orientation":null)"));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    // Step 5 is announced twice on a full run, so a finished export gives six events although
    // totalSteps is 5.
    EXPECT_EQ(steps(o), (std::vector<uint32_t>{1, 2, 3, 4, 5, 5}));
    EXPECT_EQ(o.events.front().second, R"({"step":1,"totalSteps":5,"label":"Bild laden…"})");
    EXPECT_EQ(o.events[3].second, R"({"step":4,"totalSteps":5,"label":"Datei schreiben…"})");
    auto reply = model::parse_json(o.answer.body);
    ASSERT_TRUE(reply.ok());
    EXPECT_TRUE(reply->find("backside")->is_null());
    const model::JsonValue* main = reply->find("main");
    EXPECT_EQ(main->find("outputPath")->as_string(), out);
    EXPECT_EQ(main->find("format")->as_string(), "TIFF");
    // The reported size is compared with the file on disk, so it has to describe the finished file
    // and not an estimate.
    EXPECT_EQ(main->find("fileSizeBytes")->as_uint(), fs::file_size(out));
    // 64 x 44 mm print plus 3 mm wrap and 5 mm margin at 100 dpi.
    EXPECT_EQ(main->find("widthPx")->as_uint(), 252u + 2 * 12 + 2 * 20);

    // An invalid crop stops before step 2.
    Outcome bad = run("export_canvas",
                      export_args(src, ph.dir.file("bad.tiff"), R"(,"crop":{"x":1,"y":0,"width":600,"height":400})"));
    // The photo is 600 px wide and the crop starts at x 1 with width 600, so its right edge would
    // be at 601. It is refused and not clamped, unlike the crop in the preview geometry test.
    EXPECT_FALSE(bad.answer.ok);
    EXPECT_EQ(bad.answer.body, "Crop area is invalid");
    EXPECT_EQ(steps(bad), std::vector<uint32_t>{1});
    EXPECT_FALSE(fs::exists(ph.dir.file("bad.tiff")));
}

// Sets the cancel flag from inside the progress event of a chosen step and checks which later
// steps are still announced, what the reply says and whether a file appears.
TEST(ExportCanvas, CancelAtEachCheckpoint) {
    Photos ph;
    const std::string src = ph.good();
    // The events column shows when the flag is next read. A cancel at step 3 still lets step 4 be
    // announced, because the following checkpoint comes after that announcement and before the
    // write. A cancel at step 5 comes too late, and the run gives its usual six events.
    struct Case {
        uint32_t cancel_at_step;
        std::vector<uint32_t> events;
        bool cancelled;
    } cases[] = {
        {1, {1}, true},                                           // checkpoint 1, before decoding
        {2, {1, 2}, true},                                        // checkpoint 2, before resizing
        {3, {1, 2, 3, 4}, true},                                  // checkpoint 3, before writing
        {4, {1, 2, 3, 4}, true}, {5, {1, 2, 3, 4, 5, 5}, false},  // after writing nothing is cancelled any more
    };
    for (const auto& c : cases) {
        // Each case writes to its own path, so a file made by one case cannot satisfy or spoil the
        // existence check of another.
        const std::string out = ph.dir.file(fmt::format("cancel{}.tiff", c.cancel_at_step));
        // Every call of run makes a new context, so a flag set in one case is not carried into the
        // next.
        Outcome o = run(
            "export_canvas", export_args(src, out), [&](AppContext& ctx, const std::string& n, const std::string& p) {
                // The event filter matters because the step key is read without a check; the name
                // test short-circuits before any other payload would be parsed.
                if (n == "export-progress" && model::parse_json(p)->find("step")->as_uint() == c.cancel_at_step)
                    ctx.export_control->cancelled.store(true);
            });
        EXPECT_EQ(steps(o), c.events) << c.cancel_at_step;
        if (c.cancelled) {
            EXPECT_FALSE(o.answer.ok);
            // The reply to a cancelled export is this fixed marker text, not a readable error, so
            // it has to match exactly.
            EXPECT_EQ(o.answer.body, "__export_cancelled__") << c.cancel_at_step;
            EXPECT_FALSE(fs::exists(out)) << c.cancel_at_step;
        } else {
            EXPECT_TRUE(o.answer.ok) << o.answer.body;
            EXPECT_TRUE(fs::exists(out));
        }
    }
}

// A flag left over from an earlier cancel must not stop the next export. The context is built by
// hand here and not through run, because the flag has to be set before the command is dispatched
// and read again afterwards.
TEST(ExportCanvas, ACancelBeforeTheStartIsClearedByTheStart) {
    Photos ph;
    AppContext ctx = make_app_context();
    ctx.export_control->cancelled = true;
    CallWaiter w;
    ASSERT_TRUE(dispatch_command(ctx, "export_canvas", export_args(ph.good(), ph.dir.file("o.tiff")), w.responder()));
    // The context lives on this stack frame, so the test waits for the reply before it goes on to
    // touch the flag again.
    auto a = w.wait();
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->ok) << a->body;
    // Argument errors leave the flag alone.
    ctx.export_control->cancelled = true;
    // The second call gets its own waiter, so the reply of the first cannot be taken for it.
    CallWaiter w2;
    ASSERT_TRUE(dispatch_command(ctx, "export_canvas", "{}", w2.responder()));
    EXPECT_EQ(
        w2.wait()->body,
        "invalid args `imagePath` for command `export_canvas`: command export_canvas missing required key imagePath");
    // The flag is still set after a call with bad arguments, so the reset has to come after the
    // arguments are parsed. If it came earlier, a malformed request could wipe out a cancel meant
    // for a running export.
    EXPECT_TRUE(ctx.export_control->cancelled.load());
}

// Checks that one unreadable input fails alone: the command as a whole still replies ok, and the
// failure shows up in the counts, the error list and one event.
TEST(BatchProcess, ACorruptFileAmongGoodOnesIsCountedAndListed) {
    Photos ph;
    std::vector<std::string> inputs = {ph.good("a.jpg"), ph.corrupt("broken.jpg"), ph.good("b.jpg"), ph.good("c.jpg")};
    const std::string out_dir = ph.dir.path + "/out";
    fs::create_directory(out_dir);
    std::string jobs;
    for (const auto& in : inputs)
        jobs += fmt::format(R"({}{{"inputPath":{},"outputDir":{}}})", jobs.empty() ? "" : ",", q(in), q(out_dir));
    Outcome o = run("batch_process", fmt::format(R"({{"jobs":[{}],"config":{},"exportConfig":{},"markerConfig":{}}})",
                                                 jobs, kCanvas, kExport, kMarkers));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    auto r = model::parse_json(o.answer.body);
    EXPECT_EQ(r->find("total")->as_uint(), 4u);
    EXPECT_EQ(r->find("succeeded")->as_uint(), 3u);
    EXPECT_EQ(r->find("failed")->as_uint(), 1u);
    EXPECT_FALSE(r->find("cancelled")->as_bool());
    // This reference points into the parsed reply r, which therefore has to stay alive until the
    // last use of errors in the event loop below.
    const auto& errors = r->find("errors")->as_array();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].find("fileName")->as_string(), "broken.jpg");
    // Searching with rfind from position 0 and comparing with 0 is a prefix test. The rest of the
    // message comes from the decoder, so it is left open.
    EXPECT_EQ(errors[0].find("error")->as_string().rfind("Failed to open image: ", 0), 0u);

    // The current values are gathered in a set because the jobs may finish in another order than
    // they were listed; what counts is that 1 to 4 all occur.
    std::set<uint64_t> currents;
    int failed_events = 0;
    for (const auto& [name, payload] : o.events) {
        ASSERT_EQ(name, "batch-progress");
        auto p = model::parse_json(payload);
        currents.insert(p->find("current")->as_uint());
        EXPECT_EQ(p->find("total")->as_uint(), 4u);
        if (p->find("status")->as_string() == "failed") {
            ++failed_events;
            EXPECT_EQ(p->find("currentFile")->as_string(), "broken.jpg");
            // The event and the final summary must carry the same text for the same failure.
            EXPECT_EQ(p->find("errorMessage")->as_string(), errors[0].find("error")->as_string());
        } else {
            EXPECT_EQ(p->find("status")->as_string(), "complete");
            EXPECT_TRUE(p->find("errorMessage")->is_null());
        }
    }
    EXPECT_EQ(currents, (std::set<uint64_t>{1, 2, 3, 4}));
    EXPECT_EQ(failed_events, 1);
    for (const char* f : {"a_canvas_60x40_mirror.tiff", "b_canvas_60x40_mirror.tiff", "c_canvas_60x40_mirror.tiff"})
        EXPECT_TRUE(fs::exists(out_dir + "/" + f)) << f;

    Outcome empty = run("batch_process", fmt::format(R"({{"jobs":[],"config":{},"exportConfig":{},"markerConfig":{}}})",
                                                     kCanvas, kExport, kMarkers));
    // An empty job list is not an error. It gives a summary of zeros, sends no event and does not
    // count as cancelled.
    EXPECT_EQ(empty.answer.body, R"({"total":0,"succeeded":0,"failed":0,"errors":[],"cancelled":false})");
    EXPECT_TRUE(empty.events.empty());
}

// A size in the order text replaces the batch canvas, within limits that include both ends:
// 50x5000 passes, while 20x20 and 5001x300 fail. The batch goes on after such a failure.
TEST(BatchProcess, OrderSizesNameTheFileAndOutOfRangeSizesFailTheJob) {
    Photos ph;
    commands::BatchArgs args = batch_args();
    const std::string out = ph.dir.path;
    args.jobs = {{ph.ordered("ordered.jpg", "300x200"), out, std::nullopt, std::nullopt},
                 {ph.ordered("tiny.jpg", "20x20"), out, std::nullopt, std::nullopt},
                 {ph.ordered("edges.jpg", "50x5000"), out, std::nullopt, std::nullopt},
                 {ph.ordered("wide.jpg", "5001x300"), out, std::nullopt, std::nullopt}};
    // The job's own canvas wins over the order.
    model::CanvasConfig own = args.config;
    // The fraction is there to show that the name is cut and not rounded: 50.9 becomes 50. The
    // height stays at 40 mm from the shared settings, which is under the order minimum of 50, yet
    // this job has to succeed, so the limit does not apply to a job's own canvas.
    own.width_mm = 50.9;
    args.jobs.push_back({ph.ordered("own.jpg", "300x200"), out, model::PrintOrientation::Crosswise, own});

    std::vector<commands::ExportRequest> seen;
    std::mutex m;
    commands::BatchRunOptions opt;
    opt.export_fn = [&](const commands::ExportRequest& r) {
        std::lock_guard lock(m);
        seen.push_back(r);
        return export_succeeded();
    };
    AppContext ctx = make_app_context();
    auto r = commands::run_batch(args, ctx.export_control, ctx, {}, opt);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->succeeded, 3u);
    ASSERT_EQ(r->errors.size(), 2u);
    // Both lists are sorted before they are indexed, so the checks do not depend on the order in
    // which jobs finish. Here tiny comes before wide; in seen the order is edges, ordered, own.
    std::sort(r->errors.begin(), r->errors.end(), [](auto& a, auto& b) { return a.file_name < b.file_name; });
    EXPECT_EQ(r->errors[0].file_name, "tiny.jpg");
    EXPECT_EQ(r->errors[0].error, "Order size 20x20 mm is outside 50 to 5000 mm");
    EXPECT_EQ(r->errors[1].file_name, "wide.jpg");
    EXPECT_EQ(r->errors[1].error, "Order size 5001x300 mm is outside 50 to 5000 mm");
    ASSERT_EQ(seen.size(), 3u);
    std::sort(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.image_path < b.image_path; });
    EXPECT_EQ(seen[0].output_path, out + "/edges_canvas_50x5000_mirror.tiff");
    EXPECT_EQ(seen[1].output_path, out + "/ordered_canvas_300x200_mirror.tiff");
    EXPECT_EQ(seen[1].canvas.width_mm, 300);
    EXPECT_FALSE(seen[1].crosswise);
    EXPECT_EQ(seen[2].output_path, out + "/own_canvas_50x40_mirror.tiff");
    EXPECT_TRUE(seen[2].crosswise);
    // The test sets neither a feather nor a crop, so these two values are what the batch fills in
    // by itself.
    EXPECT_EQ(seen[2].feather, 3u);
    EXPECT_FALSE(seen[2].crop.has_value());
}

// Cancelling lets the job that has finished count and skips the rest. All six jobs share one input
// and so one output name, which does no harm because only the counts are checked.
TEST(BatchProcess, CancelSkipsTheJobsNotStarted) {
    Photos ph;
    commands::BatchArgs args = batch_args();
    const std::string src = ph.good();
    for (int i = 0; i < 6; ++i) args.jobs.push_back({src, ph.dir.path, std::nullopt, std::nullopt});
    AppContext ctx = make_app_context();
    int events = 0;
    // The callback refers to local variables and to the context that holds it, so run_batch has to
    // return before they go out of scope. The plain int counter is enough because a single thread
    // runs the jobs.
    ctx.emit = [&](const std::string&, const std::string&) {
        ++events;
        ctx.export_control->cancelled = true;  // cancel_export after the first finished job
    };
    commands::BatchRunOptions opt;  // one thread: the order is fixed
    auto r = commands::run_batch(args, ctx.export_control, ctx, {}, opt);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r->cancelled);
    // The total stays at the number of jobs asked for. The five skipped ones count neither as
    // succeeded nor as failed, so the two counts add up to 1 and not to 6.
    EXPECT_EQ(r->total, 6u);
    EXPECT_EQ(r->succeeded, 1u);
    EXPECT_EQ(r->failed, 0u);
    EXPECT_EQ(events, 1);
    EXPECT_EQ(commands::batch_result_json(*r), R"({"total":6,"succeeded":1,"failed":0,"errors":[],"cancelled":true})");
}

TEST(BatchProcess, OutputNamesFollowTheFileNameRule) {
    model::CanvasConfig c;
    c.width_mm = 600.9;
    c.height_mm = 400;
    model::ExportConfig e;
    // Each row tests one rule. Only the last extension is removed, so a.b.jpg keeps a.b; a folder
    // with a trailing slash gets no second one; a leading dot is part of the name; a name that is
    // not valid UTF-8 becomes output; and a path ending in a slash uses its last named part, here
    // p. The width 600.9 is cut to 600 in all rows.
    struct Case {
        const char* input;
        model::WrapMethod wrap;
        model::ExportFormat format;
        const char* dir;
        const char* want;
    } cases[] = {
        {"/p/urlaub.jpg", model::WrapMethod::mirror(), model::ExportFormat::Tiff, "/out",
         "/out/urlaub_canvas_600x400_mirror.tiff"},
        {"/p/a.b.jpg", model::WrapMethod::solid_color("#fff"), model::ExportFormat::Jpeg, "/out/",
         "/out/a.b_canvas_600x400_color.jpg"},
        {"/p/.hidden", model::WrapMethod::of(model::WrapKind::Stretch), model::ExportFormat::Pdf, "o",
         "o/.hidden_canvas_600x400_stretch.pdf"},
        {"/p/\xff\xfe.jpg", model::WrapMethod::of(model::WrapKind::AverageColor), model::ExportFormat::Tiff, "o",
         "o/output_canvas_600x400_average.tiff"},
        {"/p/", model::WrapMethod::of(model::WrapKind::ImageWrap), model::ExportFormat::Tiff, "o",
         "o/p_canvas_600x400_imagewrap.tiff"},
    };
    for (const auto& k : cases) {
        c.wrap_method = k.wrap;
        e.format = k.format;
        EXPECT_EQ(commands::batch_output_path(k.input, k.dir, c, e), k.want) << k.input;
    }
    // Sizes outside the range of an unsigned 32-bit number are clamped: -5 gives 0 and 1e12 gives
    // 4294967295. The config objects still hold the wrap and format of the last row above, which
    // is why the name ends in imagewrap.tiff; adding a row at the end can change this expectation.
    c.width_mm = -5;
    c.height_mm = 1e12;
    // An empty folder gives the bare file name, without a leading slash that would point at the
    // root.
    EXPECT_EQ(commands::batch_output_path("x.jpg", "", c, e), "x_canvas_0x4294967295_imagewrap.tiff");
}

// Exports three equal panels from one picture, then makes the second write fail to see what
// remains on disk.
TEST(ExportTriptych, OneFilePerPanelAndAFailureOnTheSecondKeepsTheFirst) {
    Photos ph;
    const std::string src = ph.good("bild.jpg", 900, 300);
    const std::string canvas =
        R"({"widthMm":90,"heightMm":30,"frameDepthMm":3,"overlapMm":2,"backMarginMm":5,"wrapMethod":{"type":"mirror"},"outputDpi":100})";
    auto args = [&](const std::string& dir) {
        return fmt::format(
            R"({{"imagePath":{},"outputDir":{},"config":{},"triptychConfig":{{"mode":"equal","panelCount":3,"gapMm":5,"offsetsMm":[]}},"exportConfig":{},"markerConfig":{}}})",
            q(src), q(dir), canvas, kExport, kMarkers);
    };
    Outcome o = run("export_triptych", args(ph.dir.path));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    // Unlike the single export and the multi-panel export, this command sends no progress events.
    EXPECT_TRUE(o.events.empty());
    auto list = model::parse_json(o.answer.body);
    ASSERT_EQ(list->as_array().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string path = ph.dir.file(fmt::format("bild_part{}of3.tiff", i + 1));
        EXPECT_EQ(list->as_array()[i].find("outputPath")->as_string(), path);
        EXPECT_TRUE(fs::exists(path));
    }

    // A fresh folder is needed because the first run has already left all three part files in the
    // other one.
    TempDir second;
    fs::create_directory(second.file("bild_part2of3.tiff"));  // the second panel cannot be written
    Outcome f = run("export_triptych", args(second.path));
    EXPECT_FALSE(f.answer.ok);
    EXPECT_EQ(f.answer.body.rfind("Failed to write file: ", 0), 0u) << f.answer.body;
    EXPECT_TRUE(fs::exists(second.file("bild_part1of3.tiff")));
    // Part 1 is there and part 3 is not, so the panels have to be written in order and the export
    // has to stop at the first failure without removing what it has already written.
    EXPECT_FALSE(fs::exists(second.file("bild_part3of3.tiff")));

    // The crop is inserted right after the opening brace, so this text ends with a comma where the
    // extra text of export_args starts with one. Its width of 901 is one pixel more than the 900
    // px photo has.
    Outcome crop =
        run("export_triptych", args(ph.dir.path).insert(1, R"("crop":{"x":0,"y":0,"width":901,"height":10},)"));
    EXPECT_EQ(crop.answer.body, "Crop area is invalid");
}

// Three panels are configured but only two source rectangles are given, so two files come out.
// Names and progress still count three panels, as in teil1von3. The second rectangle has a
// fractional width of 400.3, which has to be accepted.
TEST(ExportMultiPanel, PanelsPairByPositionWithProgressAndNames) {
    Photos ph;
    const std::string src = ph.good("photo.jpg", 1200, 400);
    const std::string canvas =
        R"({"widthMm":40,"heightMm":40,"frameDepthMm":3,"overlapMm":2,"backMarginMm":5,"wrapMethod":{"type":"mirror"},"outputDpi":100})";
    const std::string set =
        R"({"panels":[{"index":0,"widthMm":40,"heightMm":40},{"index":1,"widthMm":40,"heightMm":40},{"index":2,"widthMm":40,"heightMm":40}],"layout":{"type":"horizontal"},"gapMm":0})";
    const std::string rects =
        R"([{"index":0,"x":0,"y":0,"width":400,"height":400},{"index":1,"x":400,"y":0,"width":400.3,"height":400}])";
    auto args = [&](const std::string& dir) {
        return fmt::format(
            R"({{"imagePath":{},"outputDir":{},"multiPanelConfig":{},"panelRects":{},"canvasConfig":{},"exportConfig":{},"markerConfig":{}}})",
            q(src), q(dir), set, rects, canvas, kExport, kMarkers);
    };
    Outcome o = run("export_multi_panel", args(ph.dir.path));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    auto list = model::parse_json(o.answer.body);
    ASSERT_EQ(list->as_array().size(), 2u);
    EXPECT_EQ(list->as_array()[0].find("outputPath")->as_string(), ph.dir.file("photo_40x40mm_teil1von3.tiff"));
    EXPECT_EQ(list->as_array()[1].find("outputPath")->as_string(), ph.dir.file("photo_40x40mm_teil2von3.tiff"));
    // A set is used because panels may finish in any order; the third number never appears, as
    // that panel has no rectangle.
    std::set<uint64_t> panels;
    for (const auto& [name, payload] : o.events) {
        EXPECT_EQ(name, "multi-panel-export-progress");
        auto p = model::parse_json(payload);
        panels.insert(p->find("panel")->as_uint());
        EXPECT_EQ(p->find("total")->as_uint(), 3u);
    }
    EXPECT_EQ(panels, (std::set<uint64_t>{1, 2}));

    TempDir bad;
    // A folder with the name of the second file blocks that write. Nothing is checked about the
    // first file, because panels may run side by side and their order is not fixed here.
    fs::create_directory(bad.file("photo_40x40mm_teil2von3.tiff"));
    Outcome f = run("export_multi_panel", args(bad.path));
    EXPECT_FALSE(f.answer.ok);
    EXPECT_EQ(f.answer.body.rfind("Failed to write file: ", 0), 0u) << f.answer.body;
}

// Calls the implementation directly, since a cancel between two panels needs control over the
// threads. A file finished before the cancel stays on disk, while the returned list of results is
// empty.
TEST(ExportMultiPanel, CancelWhilePanelsRunKeepsTheStartedOnesFiles) {
    Photos ph;
    commands::MultiPanelArgs a;
    a.image_path = ph.good("photo.jpg", 1200, 400);
    a.output_dir = ph.dir.path;
    for (uint32_t i = 0; i < 3; ++i) {
        a.multi_panel_config.panels.push_back({i, 40, 40});
        // The factor is written as 400.0 because an unsigned product would be a narrowing
        // conversion to double inside the braces, which does not compile. The rectangles start at
        // 0, 400 and 800 and together fill the 1200 px photo.
        a.panel_rects.push_back({i, 400.0 * i, 0, 400, 400});
    }
    a.canvas_config = *model::from_json<model::CanvasConfig>(kCanvas);
    a.export_config = *model::from_json<model::ExportConfig>(kExport);
    a.marker_config = *model::from_json<model::MarkerConfig>(kMarkers);
    std::atomic<bool> cancel{false};
    commands::PanelExportOutcome out;
    tbb::task_arena one(1);  // panels one after the other, so the cancel lands between them
    // The call to execute blocks until the lambda is done, so out is filled in and the references
    // it captures are still valid when the checks below run.
    one.execute(
        [&] { out = commands::export_multi_panel_impl(a, {}, &cancel, [&](uint32_t, uint32_t) { cancel = true; }); });
    ASSERT_FALSE(out.ok());
    EXPECT_TRUE(out.error->is_cancelled());
    EXPECT_EQ(out.error->reply_text(), "__export_cancelled__");
    EXPECT_TRUE(out.results.empty());
    // The name uses the panel's 40x40 mm and not the 60x40 mm of the shared canvas settings.
    EXPECT_TRUE(fs::exists(ph.dir.file("photo_40x40mm_teil1von3.tiff")));
    EXPECT_FALSE(fs::exists(ph.dir.file("photo_40x40mm_teil2von3.tiff")));
}

// Checks the print sizes in the reply and then decodes the preview to compare its real size. The
// request also carries an unknown key, which has to be ignored.
TEST(PrepareCanvas, WorkedExampleSizesAndPreviewPicture) {
    Photos ph;
    const std::string src = ph.good("p.jpg", 1200, 800);
    const std::string canvas =
        R"({"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";
    Outcome o =
        run("prepare_canvas", fmt::format(R"({{"imagePath":{},"config":{},"unusedKey":[1,2]}})", q(src), canvas));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    auto r = model::parse_json(o.answer.body);
    // The full width is 600 plus 2 x 3 overlap, 2 x 22 wrap and 2 x 25 margin, so 700 mm or 8267.7
    // px at 300 dpi. Rounding the parts one by one and adding them would give 8267, so the total
    // has to be rounded as a whole. The height works the same way: 500 mm is 5905.5 px, giving
    // 5906.
    EXPECT_EQ(r->find("outputWidthPx")->as_uint(), 8268u);
    EXPECT_EQ(r->find("outputHeightPx")->as_uint(), 5906u);
    EXPECT_EQ(r->find("frameDepthPx")->as_uint(), 295u);
    EXPECT_EQ(r->find("backMarginPx")->as_uint(), 295u);
    const std::string& url = r->find("previewDataUrl")->as_string();
    ASSERT_EQ(url.rfind("data:image/jpeg;base64,", 0), 0u);
    auto bytes = image::data_url_bytes(url);
    ASSERT_TRUE(bytes.ok());
    auto img = image::decode_image_bytes(*bytes);
    ASSERT_TRUE(img.ok()) << img.error();
    // 1000 x 670 picture, 36 px border and 41 px margin on each side.
    EXPECT_EQ(img->width, 1000u + 2 * 36 + 2 * 41);
    EXPECT_EQ(img->height, 670u + 2 * 36 + 2 * 41);

    Outcome webp = run(
        "prepare_canvas",
        fmt::format(
            R"({{"imagePath":{},"config":{},"sourcePreview":"data:image/webp;base64,AAAA","origWidth":10,"origHeight":10}})",
            q(src), canvas));
    // With a source preview and both source sizes present, the preview is used in place of the
    // file, and this one cannot be decoded. In the next call origHeight is missing, so the same
    // bad preview is passed over and the photo on disk is read.
    EXPECT_EQ(webp.answer.body.rfind("Failed to open image: Base64 decode failed: ", 0), 0u) << webp.answer.body;
    Outcome no_height = run(
        "prepare_canvas",
        fmt::format(R"({{"imagePath":{},"config":{},"sourcePreview":"data:image/webp;base64,AAAA","origWidth":10}})",
                    q(src), canvas));
    EXPECT_TRUE(no_height.answer.ok) << no_height.answer.body;
    Outcome missing = run("prepare_canvas", fmt::format(R"({{"imagePath":"/nonexistent.jpg","config":{}}})", canvas));
    EXPECT_EQ(missing.answer.body.rfind("Failed to open image: ", 0), 0u) << missing.answer.body;
}

TEST(PrepareCanvas, LongEdgeCropAndGeometryRules) {
    model::CanvasConfig c = *model::from_json<model::CanvasConfig>(
        R"({"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})");
    // With no edge given the picture is 1000 px wide for 606 mm, about 1.65 px per mm. That makes
    // 406 mm 670 px, the 22 mm wrap 36 px and the 25 mm depth and margin 41 px each. The same
    // scale is 41.9 dpi, rounded to 42.
    auto g = commands::preview_geometry(c, std::nullopt);
    EXPECT_EQ(g.image_width, 1000u);
    EXPECT_EQ(g.image_height, 670u);
    EXPECT_EQ(g.wrap_px, 36u);
    EXPECT_EQ(g.frame_depth_px, 41u);
    EXPECT_EQ(g.back_margin_px, 41u);
    EXPECT_EQ(g.preview_dpi, 42u);
    // The requested long edge is held between 500 and 8000: 0 and 300 rise to 500, 20000 drops to
    // 8000, and 2500 passes unchanged.
    for (auto [edge, want] :
         std::initializer_list<std::pair<uint32_t, uint32_t>>{{0, 500}, {300, 500}, {20000, 8000}, {2500, 2500}})
        EXPECT_EQ(commands::preview_geometry(c, edge).image_width, want) << edge;
    c.wrap_method = model::WrapMethod::of(model::WrapKind::ImageWrap);  // the frame depth is the margin
    // In this wrap mode the picture itself covers the frame sides, so its size is 600 + 2 x 25 by
    // 400 + 2 x 25 mm. At 1000 px wide that gives 692 px of height.
    EXPECT_EQ(commands::preview_geometry(c, std::nullopt).image_height,
              static_cast<uint32_t>(std::round(1000 * 450.0 / 650)));

    // A crop reaching past the source is clamped; a zero-width one becomes one pixel.
    auto r = commands::preview_crop(1000, 500, 4000, 2000, model::CropRect{3900, 100, 400, 0}, 600, 400);
    // The preview is a quarter of the source size, so 3900 becomes 975 and 100 becomes 25. The
    // width of 400 would become 100 but only 25 px are left before the edge at 1000. It is the
    // height that is 0 here, and it is raised to 1.
    EXPECT_EQ(r.x, 975u);
    EXPECT_EQ(r.y, 25u);
    EXPECT_EQ(r.width, 25u);
    EXPECT_EQ(r.height, 1u);
    auto centred = commands::preview_crop(1000, 500, 1000, 500, std::nullopt, 600, 400);
    // Without a crop the largest centred area with the canvas ratio is taken: 500 px of height at
    // 600:400 allows 750 px of width, which leaves 125 px on either side.
    EXPECT_EQ(centred.x, 125u);
    EXPECT_EQ(centred.width, 750u);
    EXPECT_EQ(centred.height, 500u);
    // A canvas without height still gives a pixel to show.
    auto flat = commands::preview_crop(1000, 500, 1000, 500, std::nullopt, 600, 0);
    EXPECT_GE(flat.width, 1u);
    EXPECT_GE(flat.height, 1u);
}

// A single square panel makes both sides 1200. The two failures differ: an empty list of
// rectangles says there are no panels, while a rectangle whose index 7 fits no panel says there
// are no faces.
TEST(AssemblyView, FacesOnAGreyGroundWithTheLongSideAt1200) {
    Photos ph;
    const std::string src = ph.good("p.jpg", 900, 300);
    const std::string canvas =
        R"({"widthMm":400,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"imageWrap"},"outputDpi":300})";
    const std::string one =
        R"({"panels":[{"index":0,"widthMm":400,"heightMm":400}],"layout":{"type":"horizontal"},"gapMm":0})";
    Outcome o = run(
        "prepare_assembly_view",
        fmt::format(
            R"({{"imagePath":{},"multiPanelConfig":{},"panelRects":[{{"index":0,"x":0,"y":0,"width":300,"height":300}}],"canvasConfig":{}}})",
            q(src), one, canvas));
    ASSERT_TRUE(o.answer.ok) << o.answer.body;
    auto r = model::parse_json(o.answer.body);
    EXPECT_EQ(r->find("widthPx")->as_uint(), 1200u);
    EXPECT_EQ(r->find("heightPx")->as_uint(), 1200u);

    Outcome none = run("prepare_assembly_view",
                       fmt::format(R"({{"imagePath":{},"multiPanelConfig":{},"panelRects":[],"canvasConfig":{}}})",
                                   q(src), one, canvas));
    EXPECT_EQ(none.answer.body, "No panels to render");
    Outcome unmatched = run(
        "prepare_assembly_view",
        fmt::format(
            R"({{"imagePath":{},"multiPanelConfig":{},"panelRects":[{{"index":7,"x":0,"y":0,"width":10,"height":10}}],"canvasConfig":{}}})",
            q(src), one, canvas));
    EXPECT_EQ(unmatched.answer.body, "No faces to render");
}

// Feeds the view with geometry that divides by zero or overflows. A panel that cannot be computed
// is dropped without an error, and extreme positions still have to give a picture that decodes.
TEST(AssemblyView, FacesThatAreNotNumbersAreLeftOffAndFarOffOnesKeepTheLongSide) {
    Photos ph;
    commands::AssemblyViewArgs a;
    a.image_path = ph.good("p.jpg", 900, 300);
    a.canvas_config = *model::from_json<model::CanvasConfig>(
        R"({"widthMm":400,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"imageWrap"},"outputDpi":300})");
    a.multi_panel_config.panels = {{0, 400, 400}, {1, 400, 400}};
    a.panel_rects = {{0, 0, 0, 300, 300}, {1, 320, 0, 300, 300}};
    auto base = commands::prepare_assembly_view_impl(a);
    ASSERT_TRUE(base.ok()) << base.error();
    ASSERT_EQ(base->width_px, 1200u);

    // A third panel whose face cannot be computed: the view is the one of the other two.
    struct Lost {
        const char* what;
        model::PanelDefinition panel;
        model::PanelSourceRect rect;
    } lost[] = {
        {"inner width 0", {2, -50, 400}, {2, 640, 0, 300, 300}},  // W + 2d = 0
        {"inner height 0", {2, 400, -50}, {2, 640, 0, 300, 300}},
        {"width times W overflows", {2, 400, 400}, {2, 640, 0, 1e308, 300}},
    };
    for (const auto& c : lost) {
        commands::AssemblyViewArgs bad = a;
        bad.multi_panel_config.panels.push_back(c.panel);
        bad.panel_rects.push_back(c.rect);
        auto v = commands::prepare_assembly_view_impl(bad);
        ASSERT_TRUE(v.ok()) << c.what << ": " << v.error();
        // Comparing the whole data URL shows that the dropped panel affects neither the picture
        // nor the bounds and scale worked out for the other two.
        EXPECT_EQ(v->preview_data_url, base->preview_data_url) << c.what;
    }

    // Faces far apart or reaching past the range of a double: a picture with the long side at
    // 1200, never a collapsed or undecodable one.
    a.canvas_config.wrap_method = model::WrapMethod::mirror();
    // Two of these rows overflow only when values are combined: from -1.7e308 to 1.7e308 is a
    // distance no double can hold, and so is the right edge at 1.7e308 + 1.7e308. Checking each
    // coordinate alone for being finite would miss both.
    struct Far {
        const char* what;
        std::vector<model::PanelSourceRect> rects;
    } far[] = {
        {"far right", {{0, 0, 0, 300, 300}, {1, 1e308, 0, 300, 300}}},
        {"far left and right", {{0, -1.7e308, 0, 300, 300}, {1, 1.7e308, 0, 300, 300}}},
        {"far up and down", {{0, 0, -1.7e308, 300, 300}, {1, 0, 1.7e308, 300, 300}}},
        {"edge past the range", {{0, 0, 0, 300, 300}, {1, 1.7e308, 0, 1.7e308, 300}}},
    };
    for (const auto& c : far) {
        commands::AssemblyViewArgs wide = a;
        wide.panel_rects = c.rects;
        auto v = commands::prepare_assembly_view_impl(wide);
        ASSERT_TRUE(v.ok()) << c.what << ": " << v.error();
        // Either side may be the long one, since the panels lie apart sideways in some rows and
        // vertically in another, so the larger of the two is compared.
        EXPECT_EQ(std::max(v->width_px, v->height_px), 1200u) << c.what;
        // Decoding the preview catches a picture that is reported at 1200 px but encoded at
        // another size or not readable at all.
        auto img = image::decode_image_bytes(*image::data_url_bytes(v->preview_data_url));
        ASSERT_TRUE(img.ok()) << c.what;
        EXPECT_EQ(img->width, v->width_px) << c.what;
        EXPECT_EQ(img->height, v->height_px) << c.what;
    }
}

TEST(BatchProcess, JobsHoldingLargeBuffersAreLimitedByTheMemoryBudget) {
    Photos ph;
    commands::BatchArgs args = batch_args();
    const std::string src = ph.good();
    for (int i = 0; i < 8; ++i) args.jobs.push_back({src, ph.dir.path, std::nullopt, std::nullopt});
    const uint64_t one_job = commands::batch_job_memory_estimate(src, args.config, 1.0, 1.0, false);
    // The decoded 600 x 400 photo alone takes 720000 bytes at three bytes per pixel, so an
    // estimate at or below that would leave out the other buffers.
    ASSERT_GT(one_job, 600u * 400 * 3);

    auto peak_jobs_with_budget = [&](uint64_t budget) {
        std::atomic<int> running{0}, peak{0};
        commands::BatchRunOptions opt;
        opt.threads = 4;
        opt.memory_budget = budget;
        opt.export_fn = [&](const commands::ExportRequest&) {
            int now = ++running;
            int p = peak.load();
            // Raises the peak without a lock. When the exchange fails, p is reloaded with the
            // current value, so the loop ends once this thread has stored its count or another has
            // stored one at least as high.
            while (now > p && !peak.compare_exchange_weak(p, now)) {
            }
            // The pause keeps a job open long enough for others to start beside it. Without it the
            // jobs could finish so quickly that no overlap is seen even when the budget allows it.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            --running;
            return export_succeeded();
        };
        AppContext ctx = make_app_context();
        auto r = commands::run_batch(args, ctx.export_control, ctx, {}, opt);
        EXPECT_TRUE(r.ok());
        EXPECT_EQ(r->succeeded, 8u);
        return peak.load();
    };
    // One and a half jobs of budget is enough for the first but not for a second beside it,
    // although four threads are waiting. All eight must still succeed, so a job without room has
    // to wait and not fail.
    EXPECT_EQ(peak_jobs_with_budget(one_job + one_job / 2), 1);  // room for one job at a time
    // The check asks for more than one and not for exactly four, as the scheduler does not promise
    // that all threads overlap.
    EXPECT_GT(peak_jobs_with_budget(one_job * 100), 1);          // small jobs use every thread
}

// The inputs have the same name in different folders, so all six jobs write to the same output
// path. They differ in size and quality, and six threads let the writes overlap.
TEST(BatchProcess, TwoJobsWritingOneFileLeaveAWholeFile) {
    Photos ph;
    commands::BatchArgs args = batch_args();
    TempDir a, b;
    const std::string in_a = a.file("same.jpg"), in_b = b.file("same.jpg");
    vrl::test::write_bytes(in_a, vrl::test::make_jpeg(600, 400, 90));
    vrl::test::write_bytes(in_b, vrl::test::make_jpeg(900, 600, 70));
    for (int i = 0; i < 3; ++i) {
        args.jobs.push_back({in_a, ph.dir.path, std::nullopt, std::nullopt});
        args.jobs.push_back({in_b, ph.dir.path, std::nullopt, std::nullopt});
    }
    commands::BatchRunOptions opt;
    opt.threads = 6;
    AppContext ctx = make_app_context();
    auto r = commands::run_batch(args, ctx.export_control, ctx, {}, opt);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->succeeded, 6u);
    const std::string out = ph.dir.file("same_canvas_60x40_mirror.tiff");
    auto decoded = image::decode_image_file_by_content(out);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    // The width comes from the canvas and not from the source: 252 + 2 x 12 + 2 x 20 is 316 px. It
    // is therefore the same whichever job wrote last, and the check does not depend on the winner.
    EXPECT_EQ(decoded->width, 316u);
    size_t files = 0;
    // The inputs were placed in the folders a and b, so this folder holds nothing but what the
    // exports wrote and the count can be exact.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(ph.dir.path)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left behind
}
