// The developer tool, run as a separate process the way the benchmarks and scripts run it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "image/encode.hpp"
#include "image/intake_fixtures.hpp"
#include "image/test_files.hpp"
#include "model/json.hpp"

namespace fs = std::filesystem;

namespace {

// The tool is looked up in the directory of the running test binary, found through the
// /proc/self/exe link. The working directory of the test run therefore does not matter, but
// Linux's /proc does.
std::string tool_path() { return (fs::read_symlink("/proc/self/exe").parent_path() / "vrl-invoke").string(); }

// The status keeps -1 when the shell could not be started or the tool ended other than by a normal
// exit. The lines come from standard output alone, since popen in "r" mode connects just that
// stream.
struct ToolRun {
    int status = -1;
    std::vector<std::string> lines;
};

ToolRun invoke(const std::vector<std::string>& args) {
    std::string cmd = "'" + tool_path() + "'";
    for (const auto& a : args) {
        std::string quoted = "'";
        // Inside single quotes the shell leaves everything but the quote itself alone, so a quote
        // closes the string, adds an escaped one and reopens: it's becomes 'it'\''s'. The JSON
        // arguments need this because they are full of double quotes and braces.
        for (char c : a) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        cmd += " " + quoted + "'";
    }
    ToolRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Output is read to its end before this wait; a tool blocked on a full pipe would otherwise
    // never finish.
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) r.lines.push_back(line);
    return r;
}

}  // namespace

TEST(VrlInvoke, ExportsAPhotographEndToEnd) {
    ASSERT_TRUE(fs::exists(tool_path())) << tool_path();
    vrl::test::TempDir dir;
    const std::string src = dir.file("foto.jpg"), out = dir.file("foto.tiff");
    auto jpeg = vrl::image::encode_jpeg(vrl::test::photo_like(1500, 1000), 92);
    ASSERT_TRUE(jpeg.ok());
    vrl::test::write_bytes(src, *jpeg);
    // Literal braces are doubled for fmt, and both paths go through quote_json so that special
    // characters in them still make valid JSON.
    const std::string args = fmt::format(
        R"({{"imagePath":{},"outputPath":{},"config":{{"widthMm":300,"heightMm":200,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{{"type":"mirror"}},"outputDpi":300}},"exportConfig":{{"format":"tiff","jpegQuality":95,"includeMarkers":true}},"markerConfig":{{"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2}},"edgeLabelConfig":{{"enabled":true,"fields":["fileName","format","dpiInfo"],"position":"bottom","alignment":"left","fontColor":{{"type":"autoContrast"}},"customText":"","photographerName":""}}}})",
        vrl::model::quote_json(src), vrl::model::quote_json(out));
    ToolRun r = invoke({"export_canvas", args});
    EXPECT_EQ(r.status, 0);
    // Six progress events and one reply line; the reply comes last.
    ASSERT_EQ(r.lines.size(), 7u);
    const char* labels[] = {"Bild laden…",      "Skalieren & Wrap…", "Marker & Beschriftung…",
                            "Datei schreiben…", "Abgeschlossen",     "Abgeschlossen"};
    // Step 5 is expected twice, with the same label both times.
    const int steps[] = {1, 2, 3, 4, 5, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(r.lines[i], fmt::format(R"(event export-progress {{"step":{},"totalSteps":5,"label":"{}"}})",
                                          steps[i], labels[i]));
    ASSERT_EQ(r.lines[6].rfind("ok ", 0), 0u) << r.lines[6];
    auto reply = vrl::model::parse_json(r.lines[6].substr(3));
    ASSERT_TRUE(reply.ok());
    // The size in the reply must match the finished file on disk, so it has to be taken after the
    // last byte is written.
    EXPECT_EQ(reply->find("main")->find("fileSizeBytes")->as_uint(), fs::file_size(out));
    EXPECT_EQ(reply->find("main")->find("format")->as_string(), "TIFF");
}

TEST(VrlInvoke, ErrorsExitWithOne) {
    // Error texts are expected on standard output too, because invoke captures nothing else; the
    // exit status tells them from an "ok" reply.
    ToolRun missing = invoke({"no_such_command"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.lines, std::vector<std::string>{"error Command no_such_command not found"});
    ToolRun bad = invoke({"check_quality", "{}"});
    EXPECT_EQ(bad.status, 1);
    ASSERT_EQ(bad.lines.size(), 1u);
    EXPECT_EQ(bad.lines[0],
              "error invalid args `imageWidth` for command `check_quality`: command check_quality missing required key "
              "imageWidth");
    ToolRun ping = invoke({"ping"});
    EXPECT_EQ(ping.status, 0);
    EXPECT_EQ(ping.lines, std::vector<std::string>{"ok \"pong\""});
}
