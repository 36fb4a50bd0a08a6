// Every writer answers a failed write with the system's reason. Each command runs in a child
// process (the developer tool) under a file-size limit (`ulimit -f`, SIGXFSZ ignored), which makes
// the write fail with EFBIG, "File too large"; the old file stays and nothing else is left.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <set>

#include "image/encode.hpp"
#include "image/intake_fixtures.hpp"
#include "image/test_files.hpp"
#include "lib/child_process.hpp"
#include "model/json.hpp"

namespace fs = std::filesystem;

namespace {

// These two texts are put in as arguments of fmt::format, so their braces are written once. In the
// format strings themselves a literal brace has to be doubled.
const char* kCanvas =
    R"({"widthMm":300,"heightMm":200,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";
const char* kMarkers =
    R"({"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2})";

// Adds the quotation marks and escapes itself, so the placeholders for paths stand without quotes
// in the format strings.
std::string q(const std::string& s) { return vrl::model::quote_json(s); }
std::string export_config(const char* format) {
    return fmt::format(R"({{"format":"{}","jpegQuality":90,"includeMarkers":true}})", format);
}

// Gives bare names, sorted and without going into subfolders, so a whole folder can be compared
// with one expected set.
std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// Gives each test its own folders for stored data, output and source. Keeping the output apart
// lets a test list that folder and see exactly what the commands left there.
class WriteFailures : public ::testing::Test {
protected:
    void SetUp() override {
        // The commands run in the separate tool, so it has to exist. A failed ASSERT in SetUp
        // keeps the test body from running.
        ASSERT_TRUE(fs::exists(vrl::test::vrl_invoke_path()));
        data_ = std::make_unique<vrl::test::TempDir>("fsize-data");
        out_ = std::make_unique<vrl::test::TempDir>("fsize-out");
        src_ = std::make_unique<vrl::test::TempDir>("fsize-src");
        photo_ = src_->file("photo.jpg");
        // The photo is written by this process, which has no size limit, so only the command's own
        // writes can hit the cap.
        auto jpeg = vrl::image::encode_jpeg(vrl::test::photo_like(1200, 800), 90);
        ASSERT_TRUE(jpeg.ok());
        vrl::test::write_bytes(photo_, *jpeg);
    }

    // Runs the command with the file-size cap; returns the tool's last line.
    std::string run(const std::string& command, const std::string& args, uint64_t cap) {
        vrl::test::ChildOptions o;
        o.file_size_cap = cap;
        // TMPDIR points to the source folder, so scratch files that follow it do not show up among
        // the outputs.
        o.env = {{"XDG_DATA_HOME", data_->path}, {"TMPDIR", src_->path}};
        auto r = vrl::test::run_child({vrl::test::vrl_invoke_path(), command, args}, o);
        // A signal would mean that the limit killed the tool instead of reaching the command as a
        // failed write.
        EXPECT_EQ(r.signal, 0) << command;
        std::string line = r.out;
        // The final newline goes first. Otherwise the search below would find it and return an
        // empty line. From "note\nerror X\n" this leaves "error X", and a text without any newline
        // is returned whole.
        if (!line.empty() && line.back() == '\n') line.pop_back();
        if (const size_t nl = line.rfind('\n'); nl != std::string::npos) line = line.substr(nl + 1);
        return line;
    }

    std::unique_ptr<vrl::test::TempDir> data_, out_, src_;
    std::string photo_;
};

}  // namespace

TEST_F(WriteFailures, ExportsAnswerTheSystemsReasonAndKeepTheOldFile) {
    // The reason at the end is the same for each format, but TIFF and PDF put the name of their
    // own step before it.
    struct Case {
        const char* format;
        const char* file;
        const char* want;
    } cases[] = {
        {"jpeg", "out.jpg", "error Failed to write file: File too large"},
        {"tiff", "out.tif", "error Failed to write file: TIFF write failed: File too large"},
        {"pdf", "out.pdf", "error Failed to write file: Write PDF failed: File too large"},
    };
    for (const Case& c : cases) {
        const std::string target = out_->file(c.file);
        // The target exists beforehand with three known bytes, so a writer that truncated or
        // replaced it before failing would be noticed.
        vrl::test::write_bytes(target, {'o', 'l', 'd'});
        const std::string args =
            fmt::format(R"({{"imagePath":{},"outputPath":{},"config":{},"exportConfig":{},"markerConfig":{}}})",
                        q(photo_), q(target), kCanvas, export_config(c.format), kMarkers);
        // The cap is 65536 bytes for each file, less than any of these exports needs.
        EXPECT_EQ(run("export_canvas", args, 64 * 1024), c.want) << c.format;
        EXPECT_EQ(vrl::test::read_bytes(target), (vrl::test::Bytes{'o', 'l', 'd'})) << c.format;

        // The collage gets a target of its own, so its check does not depend on what the single
        // export did to the first file.
        const std::string collage = out_->file(std::string("collage-") + c.file);
        vrl::test::write_bytes(collage, {'o', 'l', 'd'});
        const std::string cargs = fmt::format(
            R"({{"collageConfig":{{"items":[{{"id":"a","imagePath":{},"x":0,"y":0,"widthMm":100,"heightMm":80,"rotation":0,"zIndex":0,"opacity":1}}]}},"canvasConfig":{},"exportConfig":{},"markerConfig":{},"outputPath":{}}})",
            q(photo_), kCanvas, export_config(c.format), kMarkers, q(collage));
        EXPECT_EQ(run("export_collage", cargs, 64 * 1024), c.want) << "collage " << c.format;
        EXPECT_EQ(vrl::test::read_bytes(collage), (vrl::test::Bytes{'o', 'l', 'd'})) << c.format;
    }
    // The triptych and the multi-panel export write through the same writer as the single one.
    const std::string trip = fmt::format(
        R"({{"imagePath":{},"outputDir":{},"config":{},"triptychConfig":{{"mode":"equal","panelCount":3,"gapMm":10,"offsetsMm":[]}},"exportConfig":{},"markerConfig":{}}})",
        q(photo_), q(out_->path), kCanvas, export_config("jpeg"), kMarkers);
    // This command takes a folder and no file name, so there is no old file to compare. The
    // listing at the end shows whether it left any panel behind.
    EXPECT_EQ(run("export_triptych", trip, 64 * 1024), "error Failed to write file: File too large");

    const std::string pattern =
        fmt::format(R"({{"widthMm":300,"heightMm":300,"variant":"realistic","lang":"en","outputPath":{}}})",
                    q(out_->file("p.jpg")));
    EXPECT_EQ(run("export_calibration_pattern", pattern, 64 * 1024), "error Failed to save pattern: File too large");

    // Only the old files: no temporary file and no part of a new one.
    EXPECT_EQ(names_in(out_->path), (std::set<std::string>{"collage-out.jpg", "collage-out.pdf", "collage-out.tif",
                                                           "out.jpg", "out.pdf", "out.tif"}));
}

TEST_F(WriteFailures, StoresAnswerTheSystemsReason) {
    // Fifty bytes: every store file is longer.
    const uint64_t cap = 50;
    // Each store puts its own words before the system's reason, and the full line is compared, so
    // a change of wording in one store shows up here.
    EXPECT_EQ(run("add_recent_file", R"({"filePath":"/home/someone/a-photo-with-a-long-name.jpg"})", cap),
              "error Write failed: File too large");
    EXPECT_EQ(
        run("save_preset",
            R"({"preset":{"id":"user-1","name":"Mine","description":null,"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300,"feather":3,"isBuiltIn":false}})",
            cap),
        "error Write failed: File too large");
    EXPECT_EQ(run("save_collage_template",
                  R"({"template":{"id":"t-1","name":"Mine","isBuiltIn":false,"items":[],"defaultGapMm":5}})", cap),
              "error Failed to write templates file: File too large");
    EXPECT_EQ(run("save_calibration_profile",
                  R"({"profile":{"id":"cal-1","name":"Roll","factorLength":1.01,"factorWidth":0.99}})", cap),
              "error Write failed: File too large");
    // The logo is copied from the photo, which is far longer than fifty bytes, so the copy fails
    // partway.
    EXPECT_EQ(run("upload_logo", fmt::format(R"({{"sourcePath":{},"name":"L"}})", q(photo_)), cap),
              "error Copy failed: File too large");
    // Nothing but the folders and the stores' empty lock files was made.
    const std::string app = data_->path + "/org.vorlumen.Vorlumen";
    // The iterator throws if the folder does not exist, so the test also requires that the
    // commands got as far as creating it.
    for (const auto& e : fs::recursive_directory_iterator(app)) {
        if (e.is_directory()) continue;
        // A store file cut off at fifty bytes or a forgotten temporary file fails this check,
        // either by its extension or by its size.
        EXPECT_TRUE(e.path().extension() == ".lock" && fs::file_size(e.path()) == 0) << e.path();
    }
}
