// Hostile image headers: tiny files whose headers claim far more pixels than their data holds,
// sent through every route that decodes an image (thumbnails, previews, logos, collage items,
// exports). Each call runs in a child process (the developer tool) under an address-space cap and
// must answer at once with a clear text of the decoder, touching little memory.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>

#include "image/base64.hpp"
#include "image/hostile_files.hpp"
#include "image/intake_fixtures.hpp"
#include "lib/child_process.hpp"
#include "model/json.hpp"

namespace fs = std::filesystem;
using vrl::test::Bytes;

namespace {

constexpr uint64_t kCap = uint64_t{2} << 30;  // RLIMIT_AS of each child: 2 GiB

struct Hostile {
    std::string name;  // file name; the extension chooses the decoder
    Bytes bytes;
    // Part of the decoder's text that every failing route must carry; "|" separates choices.
    std::string refusal;
    bool any_answer = false;  // the data holds a real (small) image: only time and memory count
};

struct Route {
    std::string name;
    std::string command;
    // Arguments for the hostile file at `path` (JSON-quoted), outputs in `dir`.
    std::function<std::string(const std::string& path, const std::string& dir, const Hostile&)> args;
    bool answers_ok;           // the route skips a file it cannot decode (logos in exports, collage items)
    bool reads_bytes = false;  // decodes a page's data URL of the bytes (no HEIC there)
};

const char* kCanvas =
    R"({"widthMm":300,"heightMm":200,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})";
// Collages are composed at the canvas's own resolution: a low one keeps the legitimate work short.
const char* kCollageCanvas =
    R"({"widthMm":300,"heightMm":200,"frameDepthMm":25,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":50})";
const char* kExport = R"({"format":"tiff","jpegQuality":90,"includeMarkers":true})";
const char* kMarkers =
    R"({"showCutLines":true,"showFoldLines":true,"showStapleMarks":true,"stapleSpacingMm":50,"lineColor":[0,0,0],"lineWidth":0.2})";

std::string q(const std::string& s) { return vrl::model::quote_json(s); }

std::string data_url(const Bytes& b) { return "data:image/png;base64," + vrl::image::base64_encode(b); }

std::string logo(const std::string& path) {
    return fmt::format(
        R"({{"id":"logo-1","name":"L","filePath":{},"thumbnailDataUrl":"","position":"center","sizePercent":30,"opacity":100,"marginMm":10}})",
        q(path));
}

std::string collage_item(const std::string& path, const std::string& preview) {
    return fmt::format(
        R"({{"id":"a","imagePath":{},"x":0,"y":0,"widthMm":100,"heightMm":80,"rotation":0,"zIndex":0,"opacity":1{}}})",
        q(path), preview.empty() ? "" : ",\"sourcePreview\":" + q(preview));
}

std::vector<Route> routes(const std::string& good_jpeg) {
    return {
        {"thumbnail", "generate_thumbnail", [](auto& p, auto&, auto&) { return "{\"path\":" + q(p) + "}"; }, false},
        {"source preview", "generate_source_preview", [](auto& p, auto&, auto&) { return "{\"path\":" + q(p) + "}"; },
         false},
        {"filmstrip thumbnail", "generate_filmstrip_thumbnail",
         [](auto& p, auto&, auto&) { return "{\"path\":" + q(p) + "}"; }, false},
        {"canvas preview", "prepare_canvas",
         [](auto& p, auto&, auto&) { return fmt::format(R"({{"imagePath":{},"config":{}}})", q(p), kCanvas); }, false},
        {"canvas preview, full source", "prepare_canvas",
         [](auto& p, auto&, auto&) {
             return fmt::format(R"({{"imagePath":{},"config":{},"fullSource":true}})", q(p), kCanvas);
         },
         false},
        {"canvas preview from the page's preview", "prepare_canvas",
         [](auto& p, auto&, auto& h) {
             return fmt::format(
                 R"({{"imagePath":{},"config":{},"sourcePreview":{},"origWidth":4000,"origHeight":3000}})", q(p),
                 kCanvas, q(data_url(h.bytes)));
         },
         false, true},
        {"export", "export_canvas",
         [](auto& p, auto& d, auto&) {
             return fmt::format(R"({{"imagePath":{},"outputPath":{},"config":{},"exportConfig":{},"markerConfig":{}}})",
                                q(p), q(d + "/out.tif"), kCanvas, kExport, kMarkers);
         },
         false},
        {"logo upload", "upload_logo",
         [](auto& p, auto&, auto&) { return "{\"sourcePath\":" + q(p) + ",\"name\":\"L\"}"; }, false},
        {"logo of an export", "export_canvas",
         [good_jpeg](auto& p, auto& d, auto&) {
             return fmt::format(
                 R"({{"imagePath":{},"outputPath":{},"config":{},"exportConfig":{},"markerConfig":{},"logoProfile":{}}})",
                 q(good_jpeg), q(d + "/logo-out.tif"), kCanvas, kExport, kMarkers, logo(p));
         },
         true},
        {"collage item", "export_collage",
         [](auto& p, auto& d, auto&) {
             return fmt::format(
                 R"({{"collageConfig":{{"items":[{}]}},"canvasConfig":{},"exportConfig":{},"markerConfig":{},"outputPath":{}}})",
                 collage_item(p, ""), kCollageCanvas, kExport, kMarkers, q(d + "/collage.tif"));
         },
         true},
        {"collage background", "export_collage",
         [](auto& p, auto& d, auto&) {
             return fmt::format(
                 R"({{"collageConfig":{{"items":[],"backgroundImagePath":{}}},"canvasConfig":{},"exportConfig":{},"markerConfig":{},"outputPath":{}}})",
                 q(p), kCollageCanvas, kExport, kMarkers, q(d + "/collage-bg.tif"));
         },
         true},
        {"collage preview item", "prepare_collage_preview",
         [](auto& p, auto&, auto& h) {
             return fmt::format(R"({{"collageConfig":{{"items":[{}]}},"canvasConfig":{}}})",
                                collage_item(p, data_url(h.bytes)), kCollageCanvas);
         },
         true, true},
    };
}

bool mentions_memory(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.find("memory") != std::string::npos && text.find("more than this") == std::string::npos;
}

class HostileHeaders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(vrl::test::vrl_invoke_path())) << vrl::test::vrl_invoke_path();
        data_ = std::make_unique<vrl::test::TempDir>("hostile-data");
        tmp_ = std::make_unique<vrl::test::TempDir>("hostile-tmp");
        files_ = std::make_unique<vrl::test::TempDir>("hostile");
        good_jpeg_ = files_->file("good.jpg");
        vrl::test::write_bytes(good_jpeg_, vrl::test::make_jpeg(120, 80));
    }

    // Runs every route on every file; prints one line per call (time, peak memory, answer).
    void run_all(const std::vector<Hostile>& files) {
        const bool asan = vrl::test::under_address_sanitizer();
        const double max_seconds = asan ? 5.0 : 0.5;
        const uint64_t max_rss_kib = asan ? (uint64_t{1} << 20) : (uint64_t{256} << 10);
        for (const Hostile& h : files) {
            const std::string path = files_->file(h.name);
            vrl::test::write_bytes(path, h.bytes);
            for (const Route& r : routes(good_jpeg_)) {
                if (r.reads_bytes && h.name.ends_with(".heic")) continue;
                vrl::test::ChildOptions o;
                o.address_space_cap = asan ? 0 : kCap;
                o.env = {{"XDG_DATA_HOME", data_->path}, {"TMPDIR", tmp_->path}};
                const auto run =
                    vrl::test::run_child({vrl::test::vrl_invoke_path(), r.command, r.args(path, files_->path, h)}, o);
                // The answer is the tool's last line (events come before it).
                std::string answer = run.out;
                if (!answer.empty() && answer.back() == '\n') answer.pop_back();
                if (const size_t nl = answer.rfind('\n'); nl != std::string::npos) answer = answer.substr(nl + 1);
                std::cout << fmt::format("  {:<24} {:<40} {:6.3f} s {:7} KiB  {}\n", h.name, r.name, run.seconds,
                                         run.max_rss_kib, answer.substr(0, 140));
                const std::string where = h.name + " via " + r.name + ": " + answer.substr(0, 200);
                ASSERT_TRUE(run.started) << where;
                EXPECT_FALSE(run.timed_out) << where;
                EXPECT_EQ(run.signal, 0) << where;
                // A route that goes on past the file (an export without its logo) does real work too.
                EXPECT_LT(run.seconds, r.answers_ok ? 2 * max_seconds : max_seconds) << where;
                EXPECT_LT(run.max_rss_kib, max_rss_kib) << where;
                if (h.any_answer) continue;
                if (r.answers_ok) {
                    EXPECT_EQ(answer.rfind("ok ", 0), 0u) << where;
                } else {
                    EXPECT_EQ(answer.rfind("error ", 0), 0u) << where;
                    bool named = false;
                    for (size_t from = 0; from <= h.refusal.size();) {
                        const size_t bar = std::min(h.refusal.find('|', from), h.refusal.size());
                        named = named || answer.find(h.refusal.substr(from, bar - from)) != std::string::npos;
                        from = bar + 1;
                    }
                    EXPECT_TRUE(named) << where << "\n  wanted: " << h.refusal;
                    EXPECT_FALSE(mentions_memory(answer)) << where;
                    EXPECT_EQ(answer.find("panicked"), std::string::npos) << where;
                }
            }
        }
    }

    std::unique_ptr<vrl::test::TempDir> data_, tmp_, files_;
    std::string good_jpeg_;
};

}  // namespace

TEST_F(HostileHeaders, PngIsRefusedOnEveryRoute) {
    const std::string short_data = "image data is too short for the declared size";
    run_all({
        // The 69-byte file of issue 18: refused by its size under the cap, by its data without one
        // (under AddressSanitizer, which cannot run under RLIMIT_AS).
        {"wide.png", vrl::test::hostile_png(2147483647u, 1),
         "PNG decoding failed: Image too large: 2147483647 x 1|" + short_data},
        {"huge.png", vrl::test::hostile_png(2147483647u, 2147483647u), "Image too large: 2147483647 x 2147483647"},
        {"big.png", vrl::test::hostile_png(12000, 12000), short_data},
    });
}

TEST_F(HostileHeaders, TiffIsRefusedOnEveryRoute) {
    const std::string short_data = "image data is too short for the declared size";
    run_all({
        {"strip.tif", vrl::test::hostile_tiff(65536, 32768),
         "TIFF decoding failed: Image too large: 65536 x 32768|image data ends before the declared pixels"},
        // libtiff cuts one uncompressed strip into many, which then reach past the end of the file.
        {"big-strip.tif", vrl::test::hostile_tiff(12000, 12000), "image data ends before the declared pixels"},
        {"lzw.tif", vrl::test::hostile_tiff(12000, 12000, 5), short_data},
        {"tiled.tif", vrl::test::hostile_tiff(12000, 12000, 8, 3, 2, true), short_data},
        {"cmyk.tif", vrl::test::hostile_tiff(12000, 12000, 5, 4, 5), short_data},  // libtiff's RGBA route
        {"zstd.tif", vrl::test::hostile_tiff(12000, 12000, 50000), "TIFF decoding failed"},
        {"ccitt.tif", vrl::test::hostile_tiff(12000, 12000, 4, 1, 0), "TIFF decoding failed"},
    });
}

TEST_F(HostileHeaders, WebpIsRefusedOnEveryRoute) {
    run_all({
        {"lossless.webp", vrl::test::hostile_webp(16383, 16383, true), "WebP decoding failed"},  // by size or data
        {"lossy.webp", vrl::test::hostile_webp(16383, 16383, false), "WebP decoding failed"},
        {"small-lossless.webp", vrl::test::hostile_webp(8000, 8000, true), "WebP decoding failed"},
    });
}

TEST_F(HostileHeaders, JpegIsRefusedOnEveryRoute) {
    run_all({
        // Previews decode at 1/8 (8188 x 4096): the data ends long before those pixels.
        {"huge.jpg", vrl::test::hostile_jpeg(65500, 32767, false),
         "Image too large: 65500 x 32767|premature end of data segment"},
        {"widest.jpg", vrl::test::hostile_jpeg(65535, 32767, false), "Maximum supported image dimension"},
        {"big.jpg", vrl::test::hostile_jpeg(12000, 12000, false), "premature end of data segment"},
        {"progressive.jpg", vrl::test::hostile_jpeg(12000, 12000, true), "premature end of data segment"},
        // The coefficient buffer of a progressive file has the full size, whatever the scale.
        {"huge-progressive.jpg", vrl::test::hostile_jpeg(65500, 32767, true),
         "Image too large: 65500 x 32767|premature end of data segment"},
    });
}

TEST_F(HostileHeaders, HeicIsRefusedOnEveryRoute) {
    run_all({
        // Refused by its size under the cap; without one libheif decodes the 64 x 64 picture it holds.
        {"huge.heic", vrl::test::hostile_heic(tmp_->file("seed.heic"), 32768, 32768), "Image too large|HEIC-Datei",
         vrl::test::under_address_sanitizer()},
        // libheif decodes the 64 x 64 picture that the data holds, whatever the size box says.
        {"big.heic", vrl::test::hostile_heic(tmp_->file("seed.heic"), 12000, 12000), "", true},
    });
}
