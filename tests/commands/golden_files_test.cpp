// Whole exports compared byte for byte with committed files (tests/data/golden): any change to
// the decoders, resampler, wraps, markers, edge label or the three writers that moves a single
// output byte fails here. How to renew them: tests/GOLDEN_FILES.md.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/export.hpp"
#include "image/output_test_support.hpp"
#include "image/test_files.hpp"

using namespace vrl;
using vrl::testing::slurp;
using vrl::testing::spit;

namespace {

// A 280 x 180 source from integer arithmetic only (no libm), so it is the same everywhere:
// gradients, a dark disc off centre and a little grain, saved losslessly as PNG.
std::vector<uint8_t> golden_source_png() {
    constexpr uint32_t w = 280, h = 180;
    test::PngSpec spec;
    spec.width = w;
    spec.height = h;
    spec.samples.resize(size_t{w} * h * 3);
    uint32_t s = 12345;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            const int grain = static_cast<int>((s >> 28) & 7) - 3;
            const int dx = static_cast<int>(x) - 190, dy = static_cast<int>(y) - 70;
            const bool disc = dx * dx + dy * dy < 40 * 40;
            uint8_t* p = spec.samples.data() + (size_t{y} * w + x) * 3;
            auto clamp = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
            p[0] = clamp((disc ? 30 : 40 + static_cast<int>(x * 200 / w)) + grain);
            p[1] = clamp((disc ? 25 : 60 + static_cast<int>(y * 180 / h)) + grain);
            p[2] = clamp((disc ? 60 : 220 - static_cast<int>((x + y) * 160 / (w + h))) + grain);
        }
    return test::make_png_spec(spec);
}

// 13 x 8 mm face, 2 mm frame depth, 0.5 mm overlap, 1.5 mm back margin at 254 dpi (10 pixels a
// millimetre): picture 140 x 90, border 15, margin 15, so the sheet is 200 x 150 pixels.
commands::ExportRequest golden_job(const std::string& src, const std::string& out, model::ExportFormat format) {
    commands::ExportRequest r;
    r.image_path = src;
    r.output_path = out;
    r.canvas.width_mm = 13;
    r.canvas.height_mm = 8;
    r.canvas.frame_depth_mm = 2;
    r.canvas.overlap_mm = 0.5;
    r.canvas.back_margin_mm = 1.5;
    r.canvas.output_dpi = 254;
    r.canvas.wrap_method = model::WrapMethod::mirror();
    r.export_config.format = format;
    r.export_config.include_markers = true;
    r.edge_label.enabled = true;
    // No date: the file must not change from one day to the next.
    r.edge_label.fields = {model::EdgeLabelField::FileName, model::EdgeLabelField::Format,
                           model::EdgeLabelField::DpiInfo};
    r.file_name = "golden.png";
    return r;
}

std::string golden_dir() {
    const char* data = std::getenv("VRL_TEST_DATA");
    return data ? std::string(data) + "/golden" : std::string();
}

}  // namespace

TEST(GoldenFiles, MirrorSheetWithMarkersAndLabelInEveryFormat) {
    const std::string dir = golden_dir();
    if (dir.empty()) GTEST_SKIP() << "VRL_TEST_DATA is not set (ctest sets it)";
    const bool renew = std::getenv("VRL_RENEW_GOLDEN") != nullptr;

    test::TempDir tmp("golden");
    const std::string src = tmp.file("golden.png");
    test::write_bytes(src, golden_source_png());

    struct Case {
        model::ExportFormat format;
        std::string name;
        std::string format_text;
    };
    const std::vector<Case> cases = {
        {model::ExportFormat::Tiff, "mirror-200x150.tif", "TIFF"},
        {model::ExportFormat::Jpeg, "mirror-200x150.jpg", "JPEG"},
        {model::ExportFormat::Pdf, "mirror-200x150.pdf", "PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = tmp.file(c.name);
        auto result = commands::export_impl(golden_job(src, out, c.format));
        ASSERT_TRUE(result.ok()) << result.error->message();
        EXPECT_EQ(result.result->width_px, 200u);
        EXPECT_EQ(result.result->height_px, 150u);
        EXPECT_EQ(result.result->format, c.format_text);

        const std::string golden = dir + "/" + c.name;
        const std::string written = slurp(out);
        if (renew) {
            std::filesystem::create_directories(dir);
            spit(golden, written);
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(golden)) << golden << " is missing; see tests/GOLDEN_FILES.md";
        if (written != slurp(golden)) {
            // Kept for a look side by side with the golden file.
            const std::string kept =
                (std::filesystem::temp_directory_path() / ("vrl-golden-actual-" + c.name)).string();
            spit(kept, written);
            ADD_FAILURE() << c.name << " differs from " << golden << " (" << written.size() << " bytes written, "
                          << std::filesystem::file_size(golden) << " expected); the new output is in " << kept;
        }
    }
}
