/*
 * Tests how a canvas is split into side-by-side panels and how a picture is cut along that split.
 * triptych_panel_rects turns millimetres into pixel columns for a given source width, and
 * crop_triptych_panels copies those columns into separate images. The tests work through plain
 * numbers first, then rounding, gaps wider than the canvas and unusable widths, where each panel
 * must still come out at least one column wide.
 */
#include "processing/triptych.hpp"

#include <gtest/gtest.h>

#include <cmath>

using vrl::image::RgbImage;
using vrl::model::CanvasConfig;
using vrl::model::TriptychConfig;
using namespace vrl::processing;

namespace {

CanvasConfig canvas(double width_mm, double height_mm = 500.0) {
    CanvasConfig c;
    c.width_mm = width_mm;
    c.height_mm = height_mm;
    return c;
}

TriptychConfig triptych(uint32_t n, double gap, std::vector<double> offsets = {}) {
    TriptychConfig t;
    t.panel_count = n;
    t.gap_mm = gap;
    t.offsets_mm = std::move(offsets);
    return t;
}

}  // namespace

TEST(Triptych, WorkedExample) {
    // 10000 px over 1000 mm is 10 px per mm. Two gaps of 20 mm leave 960 mm, so each panel is 320
    // mm or 3200 px and the next starts 3400 px further on. Panels without an offset entry get 0.
    auto rects = triptych_panel_rects(canvas(1000.0, 700.0), triptych(3, 20.0, {5.0}), 10000);
    ASSERT_EQ(rects.size(), 3u);
    const uint32_t xs[] = {0, 3400, 6800};
    const double offsets[] = {5.0, 0.0, 0.0};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(rects[i].index, i);
        EXPECT_EQ(rects[i].x, xs[i]);
        EXPECT_EQ(rects[i].width_px, 3200u);
        EXPECT_DOUBLE_EQ(rects[i].width_mm, 320.0);
        EXPECT_DOUBLE_EQ(rects[i].height_mm, 700.0);
        EXPECT_DOUBLE_EQ(rects[i].offset_mm, offsets[i]);
    }
}

TEST(Triptych, PanelCountIsClampedAndExtraOffsetsIgnored) {
    struct Case {
        uint32_t asked;
        size_t made;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {4, 4}, {6, 6}, {7, 6}, {9, 6}};
    for (const auto& k : cases)
        EXPECT_EQ(triptych_panel_rects(canvas(900.0), triptych(k.asked, 0.0), 9000).size(), k.made) << k.asked;
    auto rects = triptych_panel_rects(canvas(900.0), triptych(2, 0.0, {1.0, 2.0, 3.0, 4.0}), 9000);
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_DOUBLE_EQ(rects[1].offset_mm, 2.0);
}

TEST(Triptych, LastPartIsNarrowedToTheSource) {
    // Gap round(0.6) = 1 px, parts round(332.93) = 333 px: at x = 668 only 332 columns remain.
    auto rects = triptych_panel_rects(canvas(1000.0), triptych(3, 0.6), 1000);
    EXPECT_EQ(rects[1].x, 334u);
    EXPECT_EQ(rects[1].width_px, 333u);
    EXPECT_EQ(rects[2].x, 668u);
    EXPECT_EQ(rects[2].width_px, 332u);
}

TEST(Triptych, HugeGapsGiveEmptyPartsAndTheCropStillTakesAColumn) {
    // Two gaps of 600 mm exceed the 1000 mm canvas, so the panel width would be negative and is
    // held at 0. The starts still advance by the gap.
    auto rects = triptych_panel_rects(canvas(1000.0), triptych(3, 600.0), 1000);
    ASSERT_EQ(rects.size(), 3u);
    for (const auto& r : rects) EXPECT_EQ(r.width_px, 0u);
    EXPECT_EQ(rects[1].x, 600u);
    EXPECT_EQ(rects[2].x, 1200u);  // starts beyond the source

    RgbImage src(1000, 4, 0);
    // Each column carries its own number modulo 251, so the one column a crop takes can be
    // identified: 600 gives 98 and 999 gives 246.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 1000; ++x) src.at(x, y)[0] = static_cast<uint8_t>(x % 251);
    auto parts = crop_triptych_panels(src, rects);
    ASSERT_EQ(parts.size(), 3u);
    for (const auto& p : parts) {
        EXPECT_EQ(p.width, 1u);
        EXPECT_EQ(p.height, 4u);
    }
    EXPECT_EQ(parts[1].at(0, 0)[0], 600 % 251);
    EXPECT_EQ(parts[2].at(0, 3)[0], 999 % 251);  // clamped to the last source column

    // Degenerate canvases never fail either.
    for (double w : {0.0, -10.0, std::nan("")}) {
        auto r = triptych_panel_rects(canvas(w), triptych(3, 10.0), 1000);
        EXPECT_EQ(r.size(), 3u);
        for (const auto& p : crop_triptych_panels(src, r)) EXPECT_GE(p.width, 1u);
    }
    // With an empty source there is no column to clamp to, yet each part must still be at least 1
    // px wide.
    for (const auto& p : crop_triptych_panels(RgbImage{}, rects)) EXPECT_GE(p.width, 1u);
}

TEST(Triptych, CropCopiesTheColumns) {
    RgbImage src(10, 3, 0);
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 10; ++x) {
            // Red holds the column and green the row, so a copied pixel tells where it came from.
            src.at(x, y)[0] = static_cast<uint8_t>(x);
            src.at(x, y)[1] = static_cast<uint8_t>(y);
        }
    // Only the start and the pixel width are set here; the crop has to work from these.
    std::vector<TriptychPanelRect> rects(2);
    rects[0].x = 2;
    rects[0].width_px = 3;
    rects[1].x = 8;
    rects[1].width_px = 5;  // reaches past the source: clipped to 2 columns
    auto parts = crop_triptych_panels(src, rects);
    ASSERT_EQ(parts[0].width, 3u);
    EXPECT_EQ(parts[0].at(0, 2)[0], 2);
    EXPECT_EQ(parts[0].at(2, 2)[1], 2);
    ASSERT_EQ(parts[1].width, 2u);
    EXPECT_EQ(parts[1].at(1, 0)[0], 9);
}
