/*
 * Checks how a set of panels measured in millimetres is scaled and centred on an image given in
 * pixels, and which of the resulting source rectangles are accepted. The arrangement tests build a
 * configuration with one helper, compute the rectangles and compare them with positions worked out
 * by hand. The validation test feeds hand-made rectangles straight to the validator and compares
 * its messages. The last test goes through the command, which computes the arrangement and then
 * reports the validator's verdict on it.
 */
#include "processing/multi_panel.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "commands/multi_panel.hpp"

using namespace vrl::model;
using vrl::processing::compute_panel_arrangement;
using vrl::processing::validate_panel_rects;

namespace {

// A panel's index is its position in the list, so the result order and the indexes agree here.
// Tests that need other indexes fill the panels themselves.
MultiPanelConfig set(std::vector<std::pair<double, double>> sizes, PanelLayout layout = {}, double gap = 0.0) {
    MultiPanelConfig c;
    for (size_t i = 0; i < sizes.size(); ++i)
        c.panels.push_back({static_cast<uint32_t>(i), sizes[i].first, sizes[i].second});
    c.layout = layout;
    c.gap_mm = gap;
    return c;
}

// The index is not compared. The default tolerance suits exact expectations; those written with
// six decimals need a looser one.
void expect_rect(const PanelSourceRect& r, double x, double y, double w, double h, double tol = 1e-6) {
    EXPECT_NEAR(r.x, x, tol);
    EXPECT_NEAR(r.y, y, tol);
    EXPECT_NEAR(r.width, w, tol);
    EXPECT_NEAR(r.height, h, tol);
}

const PanelLayout kVertical{PanelLayoutKind::Vertical, 0};

}  // namespace

TEST(MultiPanel, WorkedExampleWithImageWrap) {
    auto a = compute_panel_arrangement(set({{400, 400}, {400, 400}, {400, 400}}, {}, 20.0), 6000, 4000, 25.0, true);
    ASSERT_EQ(a.rects.size(), 3u);
    // 1290 = 3 * 400 + 2 * 20 gap + 2 * 25 margin. Width limits the scale: 6000 / 1290 = 4.65 is
    // below 4000 / 450 = 8.89.
    const double s = 6000.0 / 1290.0;
    const double side = 450.0 * s;  // 400 mm + two 25 mm margins
    expect_rect(a.rects[0], 0.0, 953.488372, side, side, 1e-5);
    // Panels advance by 420 mm (1953.49 px) but are 450 mm wide with their margins, so neighbours
    // overlap by 30 mm. The margins lie over the gap instead of widening it.
    expect_rect(a.rects[1], 1953.488372, 953.488372, side, side, 1e-5);
    expect_rect(a.rects[2], 3906.976744, 953.488372, side, side, 1e-5);
    EXPECT_NEAR(a.group_x, 0.0, 1e-9);
    EXPECT_NEAR(a.group_y, 953.488372, 1e-5);
    EXPECT_NEAR(a.group_width, 6000.0, 1e-9);
    EXPECT_NEAR(a.group_height, 2093.023256, 1e-5);
    // The first x may come out a hair below 0; the half-pixel slack accepts it.
    EXPECT_TRUE(validate_panel_rects(a.rects, 6000, 4000).ok());
}

TEST(MultiPanel, HorizontalWithoutGapOrWrap) {
    auto a = compute_panel_arrangement(set({{400, 400}, {400, 400}, {400, 400}}), 6000, 2500, 25.0, false);
    ASSERT_EQ(a.rects.size(), 3u);
    // The set is 1200 x 400 mm, so s = min(6000 / 1200, 2500 / 400) = 5 and the spare height of
    // 500 px is split evenly above and below.
    for (int i = 0; i < 3; ++i) expect_rect(a.rects[i], 2000.0 * i, 250.0, 2000.0, 2000.0);
    EXPECT_EQ(a.group_x, 0.0);
    EXPECT_EQ(a.group_y, 250.0);
    EXPECT_EQ(a.group_width, 6000.0);
    EXPECT_EQ(a.group_height, 2000.0);
    // A negative gap is no gap; a negative or NaN depth adds no margin.
    auto same = [&](MultiPanelConfig c, double depth, bool wrap) {
        // Compares the whole arrangement, group box included, so an ignored gap or depth must not
        // shift any value.
        EXPECT_EQ(compute_panel_arrangement(c, 6000, 2500, depth, wrap), a);
    };
    same(set({{400, 400}, {400, 400}, {400, 400}}, {}, -30.0), 25.0, false);
    same(set({{400, 400}, {400, 400}, {400, 400}}, {}, std::nan("")), 0.0, false);
    same(set({{400, 400}, {400, 400}, {400, 400}}), -25.0, true);
    same(set({{400, 400}, {400, 400}, {400, 400}}), std::nan(""), true);
}

TEST(MultiPanel, DifferentHeightsAreCentredOnTheStrip) {
    auto a = compute_panel_arrangement(set({{300, 600}, {300, 300}}, {}, 0.0), 6000, 6000, 0.0, false);
    // Wg 600, Hg 600, s = 10.
    expect_rect(a.rects[0], 0.0, 0.0, 3000.0, 6000.0);
    // Half the height difference, (600 - 300) / 2 mm at 10 px per mm, puts the shorter panel 1500
    // px down.
    expect_rect(a.rects[1], 3000.0, 1500.0, 3000.0, 3000.0);
    EXPECT_EQ(a.group_height, 6000.0);
    auto w = compute_panel_arrangement(set({{300, 600}, {300, 300}}, {}, 0.0), 6000, 6000, 50.0, true);
    // Wg + 2m = 700: s = 6000 / 700; group height = tallest + two margins.
    EXPECT_NEAR(w.group_height, 700.0 * 6000.0 / 700.0, 1e-9);
}

TEST(MultiPanel, VerticalStacksTopToBottom) {
    auto a = compute_panel_arrangement(set({{400, 200}, {200, 200}}, kVertical, 100.0), 1000, 1000, 0.0, false);
    // Wg 400, Hg 500: s = 2; set 800 x 1000 at (100, 0).
    ASSERT_EQ(a.rects.size(), 2u);
    expect_rect(a.rects[0], 100.0, 0.0, 800.0, 400.0);
    // x = 100 + (400 - 200) / 2 * 2 = 300, centred on the wider panel; y = (200 + 100) * 2 = 600,
    // below the first panel and the gap.
    expect_rect(a.rects[1], 300.0, 600.0, 400.0, 400.0);
}

TEST(MultiPanel, GridFillsRowsAndCentresInCells) {
    // Columns beyond the panel count: one row.
    auto row = compute_panel_arrangement(set({{100, 100}, {100, 100}}, PanelLayout::grid(5)), 2000, 1000, 0.0, false);
    expect_rect(row.rects[0], 0.0, 0.0, 1000.0, 1000.0);
    expect_rect(row.rects[1], 1000.0, 0.0, 1000.0, 1000.0);

    // Five panels, two columns: three rows, the last one short, its panel in the first column's cell.
    auto g = compute_panel_arrangement(
        set({{200, 100}, {100, 100}, {100, 100}, {100, 100}, {100, 50}}, PanelLayout::grid(2), 10.0), 3100, 3200, 0.0,
        false);
    // colW = [200, 100], rowH = [100, 100, 50]; Wg = 310, Hg = 270; s = min(10, 11.85) = 10.
    ASSERT_EQ(g.rects.size(), 5u);
    const double y0 = (3200.0 - 2700.0) / 2.0;
    expect_rect(g.rects[0], 0.0, y0, 2000.0, 1000.0);
    // The second column starts after the widest panel of the first plus the gap: (200 + 10) * 10.
    expect_rect(g.rects[1], 2100.0, y0, 1000.0, 1000.0);
    expect_rect(g.rects[2], 500.0, y0 + 1100.0, 1000.0, 1000.0);  // centred in the 2000-wide cell
    // Two rows of 100 mm and two gaps give 220 mm, or 2200 px. The last row is only as tall as its
    // own 50 mm panel.
    expect_rect(g.rects[4], 500.0, y0 + 2200.0, 1000.0, 500.0);
    EXPECT_EQ(g.rects[4].index, 4u);
    EXPECT_NEAR(g.group_height, 2700.0, 1e-9);

    // A grid of zero columns yields the empty arrangement.
    EXPECT_EQ(compute_panel_arrangement(set({{100, 100}}, PanelLayout::grid(0)), 100, 100, 0.0, false),
              PanelArrangement{});
}

TEST(MultiPanel, ImpossibleSetsGiveTheEmptyArrangement) {
    const PanelArrangement empty{};
    EXPECT_EQ(compute_panel_arrangement(set({}), 6000, 4000, 0.0, false), empty);
    // Zero total height in a row, and below it zero total width in a column, leave no finite scale
    // to fit the set.
    EXPECT_EQ(compute_panel_arrangement(set({{400, 0}, {400, 0}}), 6000, 4000, 0.0, false), empty);
    EXPECT_EQ(compute_panel_arrangement(set({{0, 400}}, kVertical), 6000, 4000, 0.0, false), empty);
    EXPECT_EQ(compute_panel_arrangement(set({{HUGE_VAL, 400}}), 6000, 4000, 0.0, false), empty);
    // NaN heights are skipped by the maximum; a NaN width makes the sum NaN.
    EXPECT_EQ(compute_panel_arrangement(set({{std::nan(""), 400}}), 6000, 4000, 0.0, false), empty);
    // The other panel still supplies a height of 100, so the set is usable and both rectangles
    // come back.
    EXPECT_EQ(compute_panel_arrangement(set({{100, 100}, {100, std::nan("")}}), 200, 100, 0.0, false).rects.size(), 2u);
}

TEST(MultiPanel, ValidationTexts) {
    // An empty error means the rectangle is accepted. Messages round the position to whole pixels
    // but print the size unrounded. The slack is half a pixel on either side: 5990.5 + 10 = 6000.5
    // passes, 5990.6 + 10 does not.
    struct Case {
        PanelSourceRect r;
        std::string error;
    } cases[] = {
        {{2, -0.5, -0.5, 10, 10}, ""},
        {{2, -0.6, 3.4, 1860.46511627907, 2000},
         "Panel 2 out of image bounds: (-1,3) 1860.46511627907x2000 in 6000x4000"},
        {{5, 10, -3, 10, 10}, "Panel 5 out of image bounds: (10,-3) 10x10 in 6000x4000"},
        {{1, 5990.5, 0, 10, 10}, ""},
        {{1, 5990.6, 0, 10, 10}, "Panel 1 out of image bounds: (5991,0) 10x10 in 6000x4000"},
        {{1, 0, 3990, 10, 10.6}, "Panel 1 out of image bounds: (0,3990) 10x10.6 in 6000x4000"},
        {{7, 10, 10, 0.5, 100}, "Panel 7 has zero dimensions"},
        {{7, 10, 10, 100, 0.99}, "Panel 7 has zero dimensions"},
        // The bounds test comes first for the same rectangle.
        {{3, -5, 0, 0, 0}, "Panel 3 out of image bounds: (-5,0) 0x0 in 6000x4000"},
        // A coordinate that is not a number lies nowhere.
        {{4, std::nan(""), 0, 10, 10}, "Panel 4 out of image bounds: (nan,0) 10x10 in 6000x4000"},
        {{4, 0, 0, 10, HUGE_VAL}, "Panel 4 out of image bounds: (0,0) 10xinf in 6000x4000"},
    };
    for (const auto& k : cases) {
        auto st = validate_panel_rects({k.r}, 6000, 4000);
        // The error is read only on failure; success is mapped to the empty string.
        EXPECT_EQ(st.ok() ? std::string() : st.error(), k.error);
    }
    // The first failing rectangle in list order decides.
    auto st = validate_panel_rects({{0, 0, 0, 10, 10}, {9, 0, 0, 0, 0}, {8, -9, 0, 10, 10}}, 6000, 4000);
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "Panel 9 has zero dimensions");
    // With no rectangles there is nothing to fail, even for an image of zero size.
    EXPECT_TRUE(validate_panel_rects({}, 0, 0).ok());
}

TEST(MultiPanel, CommandValidatesTheComputedRectangles) {
    auto ok = vrl::commands::calculate_panel_arrangement(set({{400, 400}, {400, 400}, {400, 400}}, {}, 20.0), 6000,
                                                         4000, 25.0, true);
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok->rects.size(), 3u);

    // A panel under one pixel fails naming its own index, not its position.
    MultiPanelConfig tiny;
    // The row is 2000 mm wide on 20 px, so s = 0.01 and the 1 mm height becomes 0.01 px, inside
    // the image but under one pixel.
    tiny.panels = {{7, 1000.0, 1.0}, {3, 1000.0, 1.0}};
    auto bad = vrl::commands::calculate_panel_arrangement(tiny, 20, 20, 0.0, false);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "Panel 7 has zero dimensions");

    auto empty = vrl::commands::calculate_panel_arrangement(set({}), 6000, 4000, 0.0, false);
    // No panels is a success carrying the empty arrangement, not an error.
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, PanelArrangement{});
}
