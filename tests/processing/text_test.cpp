#include "processing/text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "processing/pixel_probe.hpp"

using vrl::image::RgbImage;
using namespace vrl::processing;
using vrl::test::bbox_not;

TEST(Text, DrawsInsideTheLineBox) {
    RgbImage img(400, 100, 255);
    draw_text(img, 10.0f, 20.0f, "Hello gypsy", 46.0f, {0, 0, 0});
    auto box = bbox_not(img);
    ASSERT_TRUE(box);
    // Ascender at y = 20, descender at y + 46: ink stays within them and uses most of it.
    EXPECT_GE(box->y0, 20);
    EXPECT_LE(box->y1, 20 + 46);
    EXPECT_LE(box->y0, 20 + 46 * 0.25);  // 'H' and 'l' reach near the ascender
    EXPECT_GE(box->y1, 20 + 46 * 0.75);  // 'g', 'y', 'p' reach below the baseline
    EXPECT_GE(box->x0, 10);
    EXPECT_LE(box->x0, 16);  // left side bearing of 'H'
    EXPECT_LE(box->x1, 10 + static_cast<int64_t>(measure_text_width("Hello gypsy", 46.0f)));
}

TEST(Text, MeasureFollowsThePen) {
    EXPECT_EQ(measure_text_width("", 46.0f), 0u);
    float a = text_advance("Label", 46.0f);
    EXPECT_GT(a, 0.0f);
    EXPECT_EQ(measure_text_width("Label", 46.0f), static_cast<uint32_t>(std::ceil(a)));
    // Twice the height, twice the travel.
    EXPECT_NEAR(text_advance("Label", 92.0f), 2.0f * a, 1e-3f);
    // One font unit is h / 2400 pixels (not h / units-per-em): 'H' advances 1461 units.
    EXPECT_NEAR(text_advance("H", 2400.0f), 1461.0f, 0.01f);
}

TEST(Text, PairKerningIsApplied) {
    // "AV" and "To" are kerned tighter in Roboto; "HH" is not kerned.
    EXPECT_LT(text_advance("AV", 240.0f), text_advance("A", 240.0f) + text_advance("V", 240.0f) - 1.0f);
    EXPECT_LT(text_advance("To", 240.0f), text_advance("T", 240.0f) + text_advance("o", 240.0f) - 1.0f);
    EXPECT_FLOAT_EQ(text_advance("HH", 240.0f), 2.0f * text_advance("H", 240.0f));
}

TEST(Text, FullCoverageTakesTheColourAndEdgesBlend) {
    RgbImage img(200, 200, 255);
    draw_text(img, 20.0f, 0.0f, "I", 200.0f, {200, 10, 30});
    // The stem of 'I' is about 19 px wide at this height: its middle is fully covered.
    auto box = bbox_not(img);
    ASSERT_TRUE(box);
    uint32_t cx = static_cast<uint32_t>((box->x0 + box->x1) / 2), cy = static_cast<uint32_t>((box->y0 + box->y1) / 2);
    EXPECT_TRUE(vrl::test::is_rgb(img, cx, cy, 200, 10, 30));
    // Anti-aliased edge: some pixels lie between background and colour.
    bool partial = false;
    for (uint32_t x = static_cast<uint32_t>(box->x0); x <= static_cast<uint32_t>(box->x1); ++x) {
        uint8_t r = img.at(x, cy)[0];
        if (r != 255 && r != 200) partial = true;
    }
    EXPECT_TRUE(partial);
}

TEST(Text, UnknownCharactersDrawTheMissingGlyph) {
    RgbImage img(200, 60, 255);
    draw_text(img, 0.0f, 0.0f, "\xee\x80\x80", 50.0f, {0, 0, 0});  // U+E000, not in the font
    EXPECT_TRUE(bbox_not(img));
    EXPECT_GT(text_advance("\xee\x80\x80", 50.0f), 0.0f);
    // Malformed UTF-8 does not stop the line.
    EXPECT_GT(text_advance("a\xff"
                           "b",
                           50.0f),
              text_advance("ab", 50.0f));
}

TEST(Text, ClipsAtEveryEdge) {
    RgbImage img(50, 20, 255);
    draw_text(img, -30.0f, -15.0f, "WWWWWWWW", 40.0f, {0, 0, 0});
    draw_text(img, 30.0f, 5.0f, "WWWWWWWW", 40.0f, {0, 0, 0});
    EXPECT_TRUE(bbox_not(img));
    RgbImage untouched(50, 20, 255);
    draw_text(untouched, 60.0f, 0.0f, "W", 40.0f, {0, 0, 0});
    draw_text(untouched, 0.0f, 30.0f, "W", 10.0f, {0, 0, 0});
    draw_text(untouched, -1000.0f, 0.0f, "W", 40.0f, {0, 0, 0});
    EXPECT_FALSE(bbox_not(untouched));
}

TEST(Text, WindowMatchesTheWholeImage) {
    RgbImage whole(300, 80, 255);
    draw_text(whole, 3.25f, 4.5f, "Window | 2026-03-07", 60.0f, {10, 20, 30});
    RgbImage part(90, 40, 255);
    draw_text(TextTarget{&part, 100, 25}, 3.25f, 4.5f, "Window | 2026-03-07", 60.0f, {10, 20, 30});
    for (uint32_t y = 0; y < part.height; ++y)
        for (uint32_t x = 0; x < part.width; ++x)
            for (int c = 0; c < 3; ++c) ASSERT_EQ(part.at(x, y)[c], whole.at(x + 100, y + 25)[c]) << x << "," << y;
}

TEST(Text, DegenerateSizesDrawNothingAndReturnFast) {
    RgbImage img(100, 100, 255);
    for (float h : {0.0f, -5.0f, NAN, INFINITY, 5.0e6f}) draw_text(img, 0.0f, 0.0f, "Text", h, {0, 0, 0});
    draw_text(img, NAN, 0.0f, "Text", 20.0f, {0, 0, 0});
    EXPECT_FALSE(bbox_not(img));
    EXPECT_EQ(measure_text_width("Text", NAN), 0u);
    // A huge glyph only rasterises the part over the image.
    auto start = std::chrono::steady_clock::now();
    draw_text(img, -20000.0f, -20000.0f, "O", 100000.0f, {0, 0, 0});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    RgbImage empty;
    draw_text(empty, 0.0f, 0.0f, "Text", 20.0f, {0, 0, 0});
}
