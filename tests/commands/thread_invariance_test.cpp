// The number of threads never shows in the output: the resampler and whole exports run once in a
// one-thread oneTBB arena and once on every core, and the bytes are equal. A row split that
// depends on the partition, a shared accumulator or strips written out of order fails here.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include "commands/export.hpp"
#include "image/encode.hpp"
#include "image/output_test_support.hpp"
#include "image/resample.hpp"
#include "image/scaling.hpp"

using namespace vrl;
using vrl::testing::slurp;

namespace {

// Runs f inside an arena of the given size and hands back its result by value. oneTBB algorithms
// started within execute use the arena they are called from, so the code under test needs no
// thread parameter of its own.
template <class F>
auto in_arena(int threads, F&& f) {
    tbb::task_arena arena(threads);
    return arena.execute(std::forward<F>(f));
}

// On a machine that offers one core this is 1, and the two runs of each comparison then use arenas
// of equal size.
int all_cores() { return tbb::info::default_concurrency(); }

}  // namespace

TEST(ThreadInvariance, ResamplerGivesTheSameBytesOnOneThreadAndOnAllCores) {
    // 1017 rows do not divide evenly by 2, 4 or 8, so an even split among that many workers leaves
    // a remainder.
    const image::RgbImage src = vrl::testing::photo_like(1531, 1017, 7);
    std::vector<uint8_t> rgba(size_t{src.width} * src.height * 4);
    // The indices advance together, three bytes in the source for four in the copy: pixel n starts
    // at 3n and at 4n.
    for (size_t i = 0, j = 0; i < src.pixels.size(); i += 3, j += 4) {
        rgba[j] = src.pixels[i];
        rgba[j + 1] = src.pixels[i + 1];
        rgba[j + 2] = src.pixels[i + 2];
        // The cast keeps the low byte, so alpha changes from pixel to pixel: i = 3 gives 93, i = 6
        // gives 186, and i = 9 gives 279, stored as 23. A constant alpha would hardly exercise the
        // fourth channel.
        rgba[j + 3] = static_cast<uint8_t>(i * 31);
    }
    struct Case {
        const char* what;
        uint32_t dw, dh;
        image::ResampleFilter filter;
    };
    // Measured against the 1531 x 1017 source, 613 x 401 shrinks both sides, 2300 x 1600 enlarges
    // both, and 2001 x 500 widens the image while lowering it.
    const std::vector<Case> cases = {
        {"lanczos3 down", 613, 401, image::ResampleFilter::Lanczos3},
        {"lanczos3 up", 2300, 1600, image::ResampleFilter::Lanczos3},
        {"lanczos3 mixed", 2001, 500, image::ResampleFilter::Lanczos3},
        {"triangle down", 500, 333, image::ResampleFilter::Triangle},
        {"box down", 320, 240, image::ResampleFilter::Box},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (unsigned channels : {3u, 4u}) {
            SCOPED_TRACE(channels);
            const uint8_t* data = channels == 3 ? src.pixels.data() : rgba.data();
            auto run = [&] { return image::resample(data, src.width, src.height, channels, c.dw, c.dh, c.filter); };
            const std::vector<uint8_t> one = in_arena(1, run);
            const std::vector<uint8_t> all = in_arena(all_cores(), run);
            // Without the size check two empty results would count as equal. The first case with
            // three channels must give 613 * 401 * 3 = 737439 bytes.
            ASSERT_EQ(one.size(), size_t{c.dw} * c.dh * channels);
            EXPECT_TRUE(one == all);
        }
    }
    // The export's own entry point, exact size.
    auto resize = [&] { return image::resize_rgb_image(src, 1999, 1333).pixels; };
    EXPECT_TRUE(in_arena(1, resize) == in_arena(all_cores(), resize));
}

TEST(ThreadInvariance, WholeExportsGiveTheSameFileOnOneThreadAndOnAllCores) {
    vrl::testing::TempDir dir("threads");
    const std::string src = dir.file("src.jpg");
    // The source is encoded once and read by every run, so a difference between outputs cannot
    // come from the input.
    auto jpeg = image::encode_jpeg(vrl::testing::photo_like(1800, 1200, 3), 92);
    ASSERT_TRUE(jpeg.ok());
    test::write_bytes(src, *jpeg);

    struct Case {
        const char* name;
        model::ExportFormat format;
        model::WrapMethod wrap;
        bool crosswise;
        bool compressed;
    };
    // The first two cases differ in compression alone, which covers both ways of writing TIFF
    // strips with otherwise equal settings.
    const std::vector<Case> cases = {
        {"mirror.tif", model::ExportFormat::Tiff, model::WrapMethod::mirror(), false, true},
        {"mirror-raw.tif", model::ExportFormat::Tiff, model::WrapMethod::mirror(), false, false},
        {"stretch-cross.tif", model::ExportFormat::Tiff, model::WrapMethod::of(model::WrapKind::Stretch), true, true},
        {"average.jpg", model::ExportFormat::Jpeg, model::WrapMethod::of(model::WrapKind::AverageColor), false, true},
        {"solid.pdf", model::ExportFormat::Pdf, model::WrapMethod::solid_color("#2a6f97"), true, true},
        {"image.tif", model::ExportFormat::Tiff, model::WrapMethod::of(model::WrapKind::ImageWrap), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a fresh request for each run and prefixes the output name with the thread count,
        // such as "1-mirror.tif". The file is read back before the next run starts, so nothing is
        // lost even when both counts are 1.
        auto run_with = [&](int threads) {
            commands::ExportRequest r;
            r.image_path = src;
            r.output_path = dir.file(std::to_string(threads) + "-" + c.name);
            r.canvas.width_mm = 300;
            r.canvas.height_mm = 200;
            r.canvas.frame_depth_mm = 20;
            r.canvas.back_margin_mm = 15;
            r.canvas.output_dpi = 300;
            r.canvas.wrap_method = c.wrap;
            r.export_config.format = c.format;
            r.export_config.tiff_compression = c.compressed;
            r.edge_label.enabled = true;
            r.edge_label.fields = {model::EdgeLabelField::FileName, model::EdgeLabelField::DpiInfo};
            r.markers.show_print_direction = true;
            r.factor_length = 1.02;
            r.factor_width = 0.98;
            r.crosswise = c.crosswise;
            // The name given for the edge label stays the same in both runs although the output
            // paths differ.
            r.file_name = "src.jpg";
            auto out = in_arena(threads, [&] { return commands::export_impl(r); });
            // ASSERT_TRUE cannot stand here, because it returns without a value and this lambda
            // must return a string.
            EXPECT_TRUE(out.ok()) << out.error->message();
            return slurp(r.output_path);
        };
        const std::string one = run_with(1);
        const std::string all = run_with(all_cores());
        // Two empty files would compare equal, so the first one has to hold something.
        ASSERT_FALSE(one.empty());
        EXPECT_TRUE(one == all) << one.size() << " bytes on one thread, " << all.size() << " on all cores";
    }
}
