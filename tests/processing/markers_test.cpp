#include "processing/markers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "processing/pixel_probe.hpp"

using vrl::image::RgbImage;
using vrl::model::MarkerConfig;
using vrl::processing::draw_markers;
using vrl::test::bbox_not;
using vrl::test::is_rgb;

namespace {

MarkerConfig none() {
    MarkerConfig c;
    c.show_cut_lines = c.show_fold_lines = c.show_staple_marks = false;
    c.show_image_border = c.show_hanging_points = c.show_print_direction = false;
    c.line_color = {91, 156, 245};
    return c;
}

bool black(const RgbImage& s, uint32_t x, uint32_t y) { return is_rgb(s, x, y, 0, 0, 0); }
bool blue(const RgbImage& s, uint32_t x, uint32_t y) { return is_rgb(s, x, y, 91, 156, 245); }
bool white(const RgbImage& s, uint32_t x, uint32_t y) { return is_rgb(s, x, y, 255, 255, 255); }

// Runs of non-white pixels along row y: (first column, length).
std::vector<std::pair<int64_t, int64_t>> runs_in_row(const RgbImage& s, uint32_t y) {
    std::vector<std::pair<int64_t, int64_t>> out;
    for (uint32_t x = 0; x < s.width; ++x) {
        if (white(s, x, y)) continue;
        if (!out.empty() && out.back().first + out.back().second == x) ++out.back().second;
        else out.emplace_back(x, 1);
    }
    return out;
}

// 300 dpi, back margin and frame depth 295 px: b = 590.
constexpr uint32_t W = 2000, H = 1500, kA = 295, kD = 295, kDpi = 300;

}  // namespace

TEST(Markers, MarginBelowTwoPixelsDrawsNothing) {
    MarkerConfig all = none();
    all.show_cut_lines = all.show_fold_lines = all.show_staple_marks = true;
    all.show_image_border = all.show_hanging_points = all.show_print_direction = true;
    for (uint32_t a : {0u, 1u}) {
        RgbImage s(W, H, 255);
        draw_markers(s, a, kD, kDpi, all);
        EXPECT_FALSE(bbox_not(s)) << a;
    }
    RgbImage s(W, H, 255);
    MarkerConfig direction_only = none();
    direction_only.show_print_direction = true;
    draw_markers(s, kA, kD, kDpi, direction_only);
    EXPECT_FALSE(bbox_not(s));
}

TEST(Markers, CutLinesAtTheSheetEdges) {
    RgbImage s(W, H, 255);
    MarkerConfig c = none();
    c.show_cut_lines = true;
    draw_markers(s, kA, kD, kDpi, c);
    // o = 2: top and left one pixel at the edge, bottom and right two pixels one in.
    EXPECT_TRUE(black(s, 1000, 0));
    EXPECT_TRUE(white(s, 1000, 1));
    EXPECT_TRUE(black(s, 1000, H - 3));
    EXPECT_TRUE(black(s, 1000, H - 2));
    EXPECT_TRUE(white(s, 1000, H - 1));
    EXPECT_TRUE(white(s, 1000, H - 4));
    EXPECT_TRUE(black(s, 0, 700));
    EXPECT_TRUE(white(s, 1, 700));
    EXPECT_TRUE(black(s, W - 3, 700));
    EXPECT_TRUE(black(s, W - 2, 700));
    EXPECT_TRUE(white(s, W - 1, 700));
}

TEST(Markers, FoldTicksFollowTheLineWidth) {
    struct Case {
        double line_width;
        int64_t first, count;  // tick columns round x = b = 590
    } cases[] = {{0.2, 589, 2}, {2.0, 578, 24}, {0.0, 590, 1}, {0.05, 590, 1}, {std::nan(""), 590, 1}};
    for (const auto& k : cases) {
        RgbImage s(W, H, 255);
        MarkerConfig c = none();
        c.show_fold_lines = true;
        c.line_width = k.line_width;
        draw_markers(s, kA, kD, kDpi, c);
        // Vertical ticks centred on x = b and x = W - b.
        auto row10 = runs_in_row(s, 10);
        ASSERT_EQ(row10.size(), 2u) << k.line_width;
        EXPECT_EQ(row10[0], std::make_pair(k.first, k.count)) << k.line_width;
        EXPECT_EQ(row10[1].first, W - 590 - k.count / 2) << k.line_width;
        // r = 59 rows at the top and at the bottom.
        EXPECT_TRUE(blue(s, 590, 58));
        EXPECT_TRUE(white(s, 590, 59));
        EXPECT_TRUE(blue(s, 590, H - 59));
        EXPECT_TRUE(white(s, 590, H - 60));
        // Horizontal ticks at y = b and y = H - b, 59 columns from either side.
        EXPECT_TRUE(blue(s, 0, 590));
        EXPECT_TRUE(blue(s, 58, 590));
        EXPECT_TRUE(white(s, 59, 590));
        EXPECT_TRUE(blue(s, W - 59, H - 590));
        EXPECT_TRUE(white(s, W - 60, H - 590));
    }
}

TEST(Markers, StapleMarksStepOutFromTheMiddle) {
    RgbImage s(W, H, 255);
    MarkerConfig c = none();
    c.show_staple_marks = true;
    c.staple_spacing_mm = 10.0;  // S = 118
    draw_markers(s, kA, kD, kDpi, c);
    // Top dashes: rows 144..149 (T = 6 round a/2 = 147), L = 83, centres 1000 + k*118 in 590..1410.
    std::vector<std::pair<int64_t, int64_t>> expected;
    for (int k = -3; k <= 3; ++k) expected.emplace_back(1000 + 118 * k - 41, 83);
    EXPECT_EQ(runs_in_row(s, 147), expected);
    EXPECT_EQ(runs_in_row(s, 144), expected);
    EXPECT_EQ(runs_in_row(s, 149), expected);
    EXPECT_TRUE(runs_in_row(s, 143).empty());
    EXPECT_TRUE(runs_in_row(s, 150).empty());
    EXPECT_EQ(runs_in_row(s, H - 147), expected);  // bottom row
    // Left and right: vertical dashes on columns 147 and W - 147, centred on y = 750.
    EXPECT_TRUE(blue(s, 147, 750));
    EXPECT_TRUE(blue(s, W - 147, 750));
    EXPECT_TRUE(blue(s, 144, 709));
    EXPECT_TRUE(blue(s, 149, 791));
    EXPECT_TRUE(white(s, 150, 750));
    EXPECT_TRUE(white(s, 147, 708));
    EXPECT_TRUE(blue(s, 147, 750 + 118));  // 868 + 41 <= 910
    EXPECT_TRUE(white(s, 147, 750 + 236));

    // Spacing 0 falls back to 10 pixels.
    RgbImage z(W, H, 255);
    c.staple_spacing_mm = 0.0;
    draw_markers(z, kA, kD, kDpi, c);
    auto row = runs_in_row(z, 147);
    ASSERT_EQ(row.size(), 1u);  // dashes 10 px apart merge into one band from b to R
    EXPECT_EQ(row[0], (std::pair<int64_t, int64_t>{640 - 41, 1360 + 41 - (640 - 41) + 1}));
}

TEST(Markers, StapleCentresOfTheWorkedExample) {
    // 1000 px wide, b = 100, L = 20 (7 mm at 73 dpi), S = 300: centres 500, 800, 200.
    RgbImage s(1000, 600, 255);
    MarkerConfig c = none();
    c.show_staple_marks = true;
    c.staple_spacing_mm = 300.0 * 25.4 / 73.0;
    draw_markers(s, 50, 50, 73, c);
    std::vector<std::pair<int64_t, int64_t>> expected{{190, 20}, {490, 20}, {790, 20}};
    EXPECT_EQ(runs_in_row(s, 25), expected);
}

TEST(Markers, NarrowFaceKeepsItsCentreDash) {
    // Front face 40 px wide, narrower than an 83 px dash: only the centre dash, clipped at 0.
    RgbImage s(1220, 1500, 255);
    MarkerConfig c = none();
    c.show_staple_marks = true;
    draw_markers(s, kA, kD, kDpi, c);
    auto row = runs_in_row(s, 147);
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0], (std::pair<int64_t, int64_t>{610 - 41, 83}));
}

TEST(Markers, HangingPointsAndImageBorder) {
    RgbImage s(W, H, 255);
    MarkerConfig c = none();
    c.show_hanging_points = true;
    draw_markers(s, kA, kD, kDpi, c);
    // F = 820: crosses at x = 754 and 1246 on y = 147, arms s = 47 (94 pixels each way).
    auto row = runs_in_row(s, 147);
    std::vector<std::pair<int64_t, int64_t>> expected{{754 - 47, 94}, {1246 - 47, 94}};
    EXPECT_EQ(row, expected);
    auto box = bbox_not(s, 255, 700, 0, 810, H);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, (vrl::test::Box{707, 100, 800, 193}));
    EXPECT_TRUE(black(s, 754, 100));

    RgbImage b(W, H, 255);
    c = none();
    c.show_image_border = true;
    draw_markers(b, kA, kD, kDpi, c);
    EXPECT_EQ(*bbox_not(b), (vrl::test::Box{295, 295, W - 296, H - 296}));
    EXPECT_TRUE(black(b, 1000, 295));
    EXPECT_TRUE(black(b, 1000, H - 296));
    EXPECT_TRUE(black(b, 295, 700));
    EXPECT_TRUE(black(b, W - 296, 700));
    EXPECT_TRUE(white(b, 1000, 296));
}

TEST(Markers, DegenerateSheetsAndSizesNeverCrash) {
    MarkerConfig all = none();
    all.show_cut_lines = all.show_fold_lines = all.show_staple_marks = true;
    all.show_image_border = all.show_hanging_points = true;
    auto start = std::chrono::steady_clock::now();
    for (double lw : {1e9, 1e300, HUGE_VAL, -5.0})
        for (double spacing : {std::nan(""), -1.0, 1e300, 0.001}) {
            all.line_width = lw;
            all.staple_spacing_mm = spacing;
            RgbImage s(300, 200, 255);
            draw_markers(s, kA, kD, kDpi, all);  // sheet narrower than its margins
            RgbImage e;
            draw_markers(e, kA, kD, kDpi, all);
            RgbImage one(1, 1, 255);
            draw_markers(one, 2, 0, UINT32_MAX, all);
            RgbImage big(800, 600, 255);
            draw_markers(big, UINT32_MAX, UINT32_MAX, kDpi, all);
        }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // A huge line width fills the fold tick bands but stays inside the sheet.
    RgbImage s(W, H, 255);
    MarkerConfig f = none();
    f.show_fold_lines = true;
    f.line_width = 1e9;
    draw_markers(s, kA, kD, kDpi, f);
    EXPECT_TRUE(blue(s, 0, 0));
    EXPECT_TRUE(blue(s, W - 1, H - 1));
}
