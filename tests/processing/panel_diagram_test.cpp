/*
 * Checks draw_panel_diagram by painting onto an all-white canvas and looking at which pixels
 * changed. The local helpers build a set of three equal panels and reduce a canvas to the bounding
 * box of its ink, so a test can compare exact extents, compare proportions or expect no ink at
 * all. Single pixels are probed where the colour matters. The white fill is essential, because
 * non_white would take any other background for drawing.
 */
#include "processing/panel_diagram.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vrl::processing;
using vrl::image::RgbImage;

namespace {

// Starts inverted, so the first pixel found sets all four bounds through min and max. Both ends
// are inclusive, and x1 stays -1 only when no pixel was found.
struct Box {
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

Box non_white(const RgbImage& img) {
    Box b;
    for (uint32_t y = 0; y < img.height; ++y)
        for (uint32_t x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            // One channel below 255 is enough to count as ink, so even a faint 254 widens the box.
            if (p[0] == 255 && p[1] == 255 && p[2] == 255) continue;
            b.x0 = std::min<int64_t>(b.x0, x);
            b.y0 = std::min<int64_t>(b.y0, y);
            b.x1 = std::max<int64_t>(b.x1, x);
            b.y1 = std::max<int64_t>(b.y1, y);
        }
    return b;
}

bool pixel_is(const RgbImage& img, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* p = img.at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}

PanelDiagram three_square(PanelDiagramLayout layout = PanelDiagramLayout::Horizontal, uint32_t columns = 0) {
    PanelDiagram s;
    s.panels = {{400, 400}, {400, 400}, {400, 400}};
    s.layout = layout;
    s.columns = columns;
    return s;
}

}  // namespace

TEST(PanelDiagram, SitsTurnedInTheBottomMarginWithTheCurrentPanelHighlighted) {
    RgbImage canvas(2000, 1000, 255);
    draw_panel_diagram(canvas, three_square(), 1, 100, 0, false);
    // Box 250 x 92 at x 104, y 904; t = 242 / 1200; panels 81 px, box x 4, 85, 165.
    Box b = non_white(canvas);
    EXPECT_EQ(b.x0, 108);
    EXPECT_EQ(b.x1, 349);
    // The rows are not centred in the box: 911 to 991 are its rows 7 to 87, which the half turn
    // maps from 91 - 87 = 4 to 91 - 7 = 84.
    EXPECT_EQ(b.y0, 911);
    EXPECT_EQ(b.y1, 991);
    // Turned by 180 degrees: the first panel is on the right, the current (second) in the middle.
    EXPECT_TRUE(pixel_is(canvas, 228, 951, 196, 154, 92));
    // Column 309 is 205 within the box and comes from 249 - 205 = 44 before the turn, the middle
    // of the first panel's columns 4 to 84.
    EXPECT_TRUE(pixel_is(canvas, 309, 951, 230, 230, 230));
    EXPECT_TRUE(pixel_is(canvas, 349, 951, 180, 180, 180));  // outline of the first panel

    RgbImage right(2000, 1000, 255);
    draw_panel_diagram(right, three_square(), 1, 100, 10, true);
    Box r = non_white(right);
    // Left edge of the box at 2000 - (100 + 10 + 4) - 250 = 1636.
    EXPECT_EQ(r.x0, 1636 + 4);
    EXPECT_EQ(r.x1, 1636 + 245);
}

TEST(PanelDiagram, DrawsNothingWhereTheDiagramCannotBeRead) {
    struct Case {
        const char* what;
        PanelDiagram set;
        uint32_t margin;
        uint32_t canvas_w;
    };
    PanelDiagram one;
    one.panels = {{400, 400}};
    PanelDiagram flat = three_square();
    for (auto& p : flat.panels) p.height_mm = 0;
    PanelDiagram nan_set = three_square();
    for (auto& p : nan_set.panels) p.width_mm = std::numeric_limits<double>::quiet_NaN();
    PanelDiagram negative_gap = three_square();
    negative_gap.gap_mm = -1e6;
    // Each case spoils one condition of a set that draws at margin 100 on a 2000 px canvas. Two
    // gaps of -1e6 mm, for instance, take the 1200 mm of panels far below zero.
    Case cases[] = {
        {"one panel", one, 100, 2000},
        {"margin below 30", three_square(), 29, 2000},
        {"no height", flat, 100, 2000},
        {"NaN widths", nan_set, 100, 2000},
        {"gap swallowing the set", negative_gap, 100, 2000},
        {"box narrower than 28 px", three_square(), 100, 180},
    };
    for (const auto& c : cases) {
        RgbImage canvas(c.canvas_w, 1000, 255);
        draw_panel_diagram(canvas, c.set, 0, c.margin, 0, false);
        EXPECT_TRUE(non_white(canvas).empty()) << c.what;
    }
}

TEST(PanelDiagram, GridOfZeroColumnsStacksAndHugeOffsetsClip) {
    RgbImage canvas(2000, 1000, 255);
    draw_panel_diagram(canvas, three_square(PanelDiagramLayout::Grid, 0), 0, 100, 0, false);
    Box b = non_white(canvas);
    ASSERT_FALSE(b.empty());
    EXPECT_GT(b.y1 - b.y0, b.x1 - b.x0);  // one column of three: taller than wide

    RgbImage small(300, 60, 255);  // margin larger than the canvas: clipped, no crash
    // Index 5 lies beyond the three panels, and 4000000000 does not fit a signed 32-bit integer.
    // Nothing is expected of the pixels: returning normally is the check.
    draw_panel_diagram(small, three_square(PanelDiagramLayout::Grid, 2), 5, 200, 4000000000u, true);
    draw_panel_diagram(small, three_square(PanelDiagramLayout::Vertical), 2, 4000000000u, 0, false);
}
