// A write killed half-way leaves nothing behind: the export's file is written without a name
// (O_TMPFILE) until it is complete, so a SIGKILL while the bytes go out leaves the old file alone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "image/encode.hpp"
#include "image/intake_fixtures.hpp"
#include "image/test_files.hpp"
#include "lib/child_process.hpp"
#include "model/atomic_file.hpp"
#include "model/json.hpp"

namespace fs = std::filesystem;

namespace {

std::set<std::string> names_in(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

// True once the process `pid` holds a file in `dir` open (the file being written, named or not).
bool writes_into(pid_t pid, const std::string& dir) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fmt::format("/proc/{}/fd", pid), ec)) {
        std::error_code lec;
        const std::string target = fs::read_symlink(e.path(), lec).string();
        if (!lec && target.rfind(dir + "/", 0) == 0) return true;
    }
    return false;
}

}  // namespace

TEST(KilledWrite, AWriterKilledHalfWayLeavesOnlyTheOldFile) {
    // In a child of this process: half the bytes, then the writer dies.
    vrl::test::TempDir dir("killed");
    const std::string target = dir.file("settings.json");
    vrl::test::write_bytes(target, {'o', 'l', 'd'});
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        (void)vrl::model::write_file_atomic_stream(target, [](const vrl::model::ByteSink& sink) -> vrl::model::Status {
            const std::string half = "{\n  \"theme\": \"da";
            sink(reinterpret_cast<const uint8_t*>(half.data()), half.size());
            ::raise(SIGKILL);
            return vrl::model::ok_status();
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(names_in(dir.path), std::set<std::string>{"settings.json"});
    EXPECT_EQ(vrl::test::read_bytes(target), (vrl::test::Bytes{'o', 'l', 'd'}));
    // This machine's temporary folder offers unnamed files; elsewhere the named fallback is used.
    ASSERT_TRUE(vrl::model::write_file_atomic(dir.file("probe"), std::string("x")).ok());
    std::cout << "  written through an unnamed file: " << (vrl::model::last_write_was_unnamed() ? "yes" : "no") << "\n";
}

TEST(KilledWrite, AnExportKilledWhileItWritesLeavesOnlyTheOldFile) {
    ASSERT_TRUE(fs::exists(vrl::test::vrl_invoke_path()));
    vrl::test::TempDir src("killed-src"), out("killed-out");
    const std::string photo = src.file("photo.jpg");
    auto jpeg = vrl::image::encode_jpeg(vrl::test::photo_like(4000, 2700), 90);
    ASSERT_TRUE(jpeg.ok());
    vrl::test::write_bytes(photo, *jpeg);
    const std::string target = out.file("canvas.tif");
    vrl::test::write_bytes(target, {'o', 'l', 'd'});
    if (const int probe = ::open(out.path.c_str(), O_TMPFILE | O_WRONLY, 0600); probe >= 0) {
        ::close(probe);
    } else {
        GTEST_SKIP() << "this file system has no unnamed files; the named fallback can leave its file";
    }
    // An uncompressed TIFF of about 80 MB: long enough a write to be caught in it.
    const std::string args = fmt::format(
        R"({{"imagePath":{},"outputPath":{},"config":{{"widthMm":600,"heightMm":400,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{{"type":"mirror"}},"outputDpi":300}},"exportConfig":{{"format":"tiff","jpegQuality":90,"includeMarkers":true,"tiffCompression":false}},"markerConfig":{{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2}}}})",
        vrl::model::quote_json(photo), vrl::model::quote_json(target));
    const pid_t pid =
        vrl::test::spawn_child({vrl::test::vrl_invoke_path(), "export_canvas", args}, src.file("out.txt"));
    ASSERT_GT(pid, 0);
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        if (writes_into(pid, out.path)) {
            ::kill(pid, SIGKILL);
            caught = true;
            break;
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) break;  // ended before it was caught
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    int status = 0;
    if (caught) {
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    }
    ASSERT_TRUE(caught) << "the export ended before its write could be interrupted";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(names_in(out.path), std::set<std::string>{"canvas.tif"});
    EXPECT_EQ(vrl::test::read_bytes(target), (vrl::test::Bytes{'o', 'l', 'd'}));
}
