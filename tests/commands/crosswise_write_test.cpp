// A crosswise sheet written from its turned rows, with the direction marker drawn into the sheet
// turned back, against the way it was written before: a turned copy of the sheet, the marker drawn
// on the copy, the copy written.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "commands/export.hpp"
#include "image/output_test_support.hpp"
#include "image/print_file.hpp"
#include "processing/print_direction_marker.hpp"

using namespace vrl;
using namespace vrl::testing;
using image::RgbImage;

TEST(CrosswiseWrite, TurnedRowsWriteTheBytesOfATurnedCopy) {
    TempDir dir("crosswise-write");
    struct Sheet {
        uint32_t w, h, dpi, margin;
    };
    // Single pixels and lines, tiles crossed, several TIFF strips and JPEG bands, a marker that fits
    // and one whose captions do not.
    const Sheet sheets[] = {{1, 1, 300, 0},    {2, 3, 72, 0},      {5, 130, 72, 60},    {130, 5, 72, 60},
                            {67, 129, 72, 60}, {301, 157, 72, 60}, {700, 1100, 72, 60}, {160, 83, 72, 60}};
    struct Format {
        const char* name;
        model::ExportFormat format;
        int quality;
        bool compress;
    };
    const Format formats[] = {
        {"lzw tiff", model::ExportFormat::Tiff, 95, true}, {"raw tiff", model::ExportFormat::Tiff, 95, false},
        {"jpeg 95", model::ExportFormat::Jpeg, 95, true},  {"jpeg 100", model::ExportFormat::Jpeg, 100, true},
        {"jpeg 30", model::ExportFormat::Jpeg, 30, true},  {"pdf", model::ExportFormat::Pdf, 95, true}};
    struct Marker {
        const char* name;
        bool drawn;
        std::pair<double, double> factors;
    };
    const Marker markers[] = {
        {"no marker", false, {1, 1}}, {"marker", true, {1, 1}}, {"calibrated", true, {1.013, 0.987}}};
    // Since 13 is odd, the bytes run through 256 different values before they repeat, so a shifted
    // or shortened profile would show. There is no valid ICC header; the block just has to come
    // out of both routes alike.
    std::vector<uint8_t> profile(600);
    for (size_t i = 0; i < profile.size(); ++i) profile[i] = static_cast<uint8_t>(i * 13 + 1);

    // Counts the passes across all three loops, and odd passes carry the profile. One sheet takes
    // 6 x 3 = 18 passes, an even number, so a given pair of format and marker has the same profile
    // setting on each sheet: "lzw tiff" without a marker is pass 1, 19, 37 and so on, with the
    // profile.
    int n = 0;
    for (const Sheet& s : sheets) {
        const RgbImage sheet = photo_like(s.w, s.h, s.w + s.h);
        for (const Format& f : formats) {
            for (const Marker& m : markers) {
                SCOPED_TRACE(fmt::format("{} x {} at {} dpi, {}, {}", s.w, s.h, s.dpi, f.name, m.name));
                model::ExportConfig config;
                config.format = f.format;
                config.jpeg_quality = static_cast<uint8_t>(f.quality);
                config.tiff_compression = f.compress;
                const std::optional<std::vector<uint8_t>> icc =
                    ++n % 2 ? std::optional<std::vector<uint8_t>>(profile) : std::nullopt;

                RgbImage copy = commands::quarter_turn_clockwise(sheet);
                if (m.drawn) processing::draw_print_direction_marker(copy, s.margin, s.dpi, m.factors);
                // Both paths are used again on each pass. The ASSERTs below end the test when a
                // write fails, so the comparison can't read a file left by an earlier pass.
                const std::string before = dir.file("before"), after = dir.file("after");
                auto old_way = image::write_print_file(before, copy, s.dpi, config, icc);

                // A fresh copy for each pass, because the marker is drawn into the pixels and the
                // sheet serves 18 passes.
                RgbImage kept = sheet;
                if (m.drawn) processing::draw_print_direction_marker_turned(kept, s.margin, s.dpi, m.factors);
                auto new_way = image::write_print_file(after, image::SheetRows::turned(kept), s.dpi, config, icc);

                ASSERT_TRUE(old_way.ok()) << old_way.error();
                ASSERT_TRUE(new_way.ok()) << new_way.error();
                // The result reports the size as written: the 130 x 5 sheet must come out 5 wide
                // and 130 high.
                EXPECT_EQ(new_way->width_px, s.h);
                EXPECT_EQ(new_way->height_px, s.w);
                EXPECT_EQ(new_way->file_size_bytes, old_way->file_size_bytes);
                // Compared inside EXPECT_TRUE, so a mismatch doesn't print two whole files into
                // the log.
                EXPECT_TRUE(slurp(before) == slurp(after));
            }
        }
    }
}
