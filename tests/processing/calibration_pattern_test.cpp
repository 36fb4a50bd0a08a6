/*
 * Renders calibration patterns at 150 dpi and probes single pixels and narrow bands instead of
 * comparing whole images. Expected positions are recomputed from millimetres as mm / 25.4 * 150,
 * rounded, so the tests pin the renderer's rounding as well as its layout. Where two variants are
 * compared, the calls differ in one flag, which ties the difference in pixels to that flag.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "processing/calibration_pattern.hpp"
#include "processing/pixel_probe.hpp"

using namespace vrl;
using processing::render_calibration_pattern;

namespace {
bool is(const image::RgbImage& img, uint32_t x, uint32_t y, uint8_t r, uint8_t g, uint8_t b) {
    const uint8_t* p = img.at(x, y);
    return p[0] == r && p[1] == g && p[2] == b;
}
}  // namespace

TEST(CalibrationPattern, PlaceholdersAreFilledInOrder) {
    // The arguments are width, height and unit, whatever order the text names them in, and a
    // placeholder that occurs twice is filled both times.
    EXPECT_EQ(processing::fill_placeholders("{H} \u00d7 {W} {U} ({W})", "400", "800", "mm"), "800 \u00d7 400 mm (400)");
}

TEST(CalibrationPattern, SizeAndInstructionBoxAt150Dpi) {
    struct Case {
        uint32_t w, h;
        int64_t box_mm;
    } cases[] = {{600, 400, 220}, {200, 300, 170}};
    for (const auto& c : cases) {
        auto img =
            render_calibration_pattern(c.w, c.h, 150, false, false, std::to_string(c.w), std::to_string(c.h), "mm");
        const int64_t W = std::llround(c.w / 25.4 * 150), H = std::llround(c.h / 25.4 * 150);
        ASSERT_EQ(img.width, uint32_t(W));
        ASSERT_EQ(img.height, uint32_t(H));
        // For 600 x 400 mm the sheet is 3543 x 2362 px and the box 1299 x 650 px, so its corner
        // lies at (1122, 856). The narrower sheet needs the 170 mm box, as 220 mm would not fit
        // into 200 mm.
        const int64_t bw = std::llround(c.box_mm / 25.4 * 150), bh = std::llround(110 / 25.4 * 150);
        const int64_t bx = (W - bw) / 2, by = (H - bh) / 2;
        // Black frame on the box's left and right edges at mid height, white just inside.
        EXPECT_TRUE(is(img, uint32_t(bx), uint32_t(by + bh / 2), 0, 0, 0)) << c.w;
        EXPECT_TRUE(is(img, uint32_t(bx + bw - 1), uint32_t(by + bh / 2), 0, 0, 0)) << c.w;
        EXPECT_TRUE(is(img, uint32_t(bx + 3), uint32_t(by + bh / 2), 255, 255, 255)) << c.w;
        EXPECT_TRUE(is(img, uint32_t(bx - 2), uint32_t(by + bh / 2), 255, 255, 255)) << c.w;
    }
    EXPECT_EQ(render_calibration_pattern(600, 400, 150, false, false, "", "", "").width, 3543u);
    EXPECT_EQ(render_calibration_pattern(600, 400, 150, false, false, "", "", "").height, 2362u);
}

TEST(CalibrationPattern, TicksAppearOnlyWhereTheRulerHasRoom) {
    // Rows just below the top ruler line: metric ticks hang there (the box, drawn last and
    // as wide as these narrow images, lies lower down).
    auto ticks_below_line = [](const image::RgbImage& img) {
        // 129.92 + 3 is cut to 132 on conversion to an integer.
        const int64_t y = 22 * 150 / 25.4 + 3;  // px(22) + 2, rounded
        // Three columns are left out at either side. At 1 mm the image is only 6 px wide, so both
        // limits fall on column 3; at 3 mm it is 18 px wide and they are 3 and 15.
        return test::bbox_not(img, 255, 3, y, int64_t(img.width) - 3, y + 3).has_value();
    };
    auto ticks_above_line = [](const image::RgbImage& img) {
        const int64_t y = std::llround(22 / 25.4 * 150) - 3;
        return test::bbox_not(img, 255, 3, y, int64_t(img.width) - 3, y + 2).has_value();
    };
    auto one = render_calibration_pattern(1, 300, 150, false, false, "1", "300", "mm");
    EXPECT_FALSE(ticks_below_line(one));
    auto three = render_calibration_pattern(3, 300, 150, false, false, "3", "300", "mm");
    EXPECT_TRUE(ticks_below_line(three));
    EXPECT_FALSE(ticks_above_line(three));
    auto wide = render_calibration_pattern(50, 300, 150, false, false, "50", "300", "mm");
    EXPECT_TRUE(ticks_above_line(wide));
}

TEST(CalibrationPattern, RealisticVariantPaintsGradientAndPatches) {
    auto real = render_calibration_pattern(300, 300, 150, true, true, "300", "300", "mm");
    auto sparse = render_calibration_pattern(300, 300, 150, false, true, "300", "300", "mm");
    const uint32_t W = real.width, H = real.height;
    // Cyan patch at px(50) + a little, px(40) + a little.
    const uint32_t cx = uint32_t(std::llround(50 / 25.4 * 150)) + 10, cy = uint32_t(std::llround(40 / 25.4 * 150)) + 10;
    // The probe is pixel (305, 246): 295 + 10 across and 236 + 10 down.
    EXPECT_TRUE(is(real, cx, cy, 0, 174, 239));
    EXPECT_TRUE(is(sparse, cx, cy, 255, 255, 255));
    // The gradient runs from warm at the top left to cool at the bottom right.
    const uint8_t* br = real.at(W - 200, H - 5);
    EXPECT_LT(br[0], 150);
    EXPECT_GT(br[2], 165);
    const uint8_t* tl = real.at(5, 200);
    EXPECT_GT(tl[0], 205);
    EXPECT_TRUE(is(sparse, W - 200, H - 5, 255, 255, 255));
}

TEST(CalibrationPattern, LanguagesDrawDifferentTexts) {
    auto de = render_calibration_pattern(400, 300, 150, false, false, "400", "300", "mm");
    auto en = render_calibration_pattern(400, 300, 150, false, true, "400", "300", "mm");
    EXPECT_NE(de.pixels, en.pixels);
}
