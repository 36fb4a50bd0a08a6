#include "processing/print_direction_marker.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include <fmt/format.h>

#include "processing/pixel_probe.hpp"
#include "processing/text.hpp"

using vrl::image::RgbImage;
using namespace vrl::processing;
using vrl::test::bbox_not;

TEST(PrintDirectionMarker, PictureDecodesOnceAsSquareRgbaWithTransparentCorners) {
    const RgbaImage& a = decode_print_direction_marker();
    const RgbaImage& b = decode_print_direction_marker();
    EXPECT_EQ(&a, &b);
    ASSERT_GT(a.width, 500u);
    EXPECT_EQ(a.width, a.height);
    EXPECT_EQ(a.at(a.width - 1, 0)[3], 0);  // the top right corner is empty
    size_t dark = 0, near_white_opaque = 0;
    for (size_t i = 0; i < a.pixels.size(); i += 4) {
        const uint8_t* p = &a.pixels[i];
        if (p[3] > 200 && p[0] < 80 && p[1] < 80 && p[2] < 80) ++dark;
        if (p[3] > 242 && p[0] >= 245 && p[1] >= 245 && p[2] >= 245) ++near_white_opaque;
    }
    EXPECT_GT(dark, a.pixels.size() / 4 / 10);
    EXPECT_EQ(near_white_opaque, 0u);  // such pixels would be skipped when drawn
}

TEST(PrintDirectionMarker, SizesAndPlacementAtThreeHundredDpi) {
    // S = 213, g = 35: the marker fills [35, 248) x [H - 248, H - 35).
    RgbImage sheet(1000, 800, 255);
    draw_print_direction_marker(sheet, 213, 300);
    auto box = bbox_not(sheet);
    ASSERT_TRUE(box);
    EXPECT_GE(box->x0, 35);
    EXPECT_GE(box->y0, 800 - 248);
    EXPECT_LE(box->x1, 247);
    EXPECT_LE(box->y1, 800 - 36);
    // Our picture's arrows reach close to its edges.
    EXPECT_LE(box->x0, 35 + 20);
    EXPECT_GE(box->x1, 247 - 20);
    EXPECT_LE(box->y0, 800 - 248 + 20);
    EXPECT_GE(box->y1, 800 - 36 - 40);
}

TEST(PrintDirectionMarker, NeedsMarginAndSheetRoom) {
    struct Case {
        uint32_t w, h, a;
        bool drawn;
    } cases[] = {
        {1000, 800, 212, false}, {1000, 800, 200, false}, {306, 800, 213, false},
        {1000, 306, 213, false}, {307, 307, 213, true},   {1000, 800, 213, true},
    };
    for (const auto& k : cases) {
        RgbImage sheet(k.w, k.h, 255);
        draw_print_direction_marker(sheet, k.a, 300, std::make_pair(1.0, 1.0));
        EXPECT_EQ(bbox_not(sheet).has_value(), k.drawn) << k.w << "x" << k.h << " a=" << k.a;
    }
}

TEST(PrintDirectionMarker, CaptionsBesideAndAboveTheMarker) {
    const uint32_t H = 800;
    RgbImage sheet(1000, H, 255);
    draw_print_direction_marker(sheet, 213, 300, std::make_pair(1.0, 1.0));
    const int64_t o = H - 248, S = 213, t = 41, q = 18;
    const int64_t w = measure_text_width("< x 1.0000 >", 41.0f);

    // Beside: from x = 272, rows [S + o - t - q, S + o - q).
    auto beside = bbox_not(sheet, 255, 250, 0, 1000, H);
    ASSERT_TRUE(beside);
    EXPECT_GE(beside->x0, 272);
    EXPECT_LE(beside->x0, 272 + 8);
    EXPECT_LE(beside->x1, 272 + w);
    EXPECT_GE(beside->y0, S + o - t - q);
    EXPECT_LE(beside->y1, S + o - q);

    // Above: reading upwards, its lower end q above the marker's top, centred on the marker.
    auto above = bbox_not(sheet, 255, 0, 0, 1000, o);
    ASSERT_TRUE(above);
    EXPECT_GE(above->y0, o - w - q);
    EXPECT_LE(above->y1, o - q - 1);
    EXPECT_GE(above->height(), w - 12);
    const int64_t ch = t + t / 4;
    EXPECT_GE(above->x0, 35 + S / 2 - ch / 2);
    EXPECT_LE(above->x1, 35 + S / 2 - ch / 2 + ch - 1);
    // The same text both ways: the upright caption's ink is as long as the turned one's.
    EXPECT_NEAR(static_cast<double>(beside->width()), static_cast<double>(above->height()), 1.0);
    // Grey, not black.
    bool grey = false;
    for (int64_t x = beside->x0; x <= beside->x1; ++x)
        for (int64_t y = beside->y0; y <= beside->y1; ++y)
            if (sheet.at(x, y)[0] == 55) grey = true;
    EXPECT_TRUE(grey);
}

TEST(PrintDirectionMarker, TooWideHorizontalCaptionIsLeftOut) {
    RgbImage sheet(400, 800, 255);
    draw_print_direction_marker(sheet, 213, 300, std::make_pair(1.0, 2.5));
    EXPECT_FALSE(bbox_not(sheet, 255, 250, 0, 400, 800));     // nothing right of the marker
    EXPECT_TRUE(bbox_not(sheet, 255, 0, 0, 400, 800 - 248));  // the upward caption is there
    RgbImage wide(1000, 800, 255);
    draw_print_direction_marker(wide, 213, 300, std::make_pair(1.0, 2.5));
    EXPECT_TRUE(bbox_not(wide, 255, 250, 0, 1000, 800));
}

TEST(PrintDirectionMarker, MarkerImageBlendRulesAndClipping) {
    const RgbaImage& pic = decode_print_direction_marker();
    // At the picture's own width it is drawn unscaled: opaque pixels take the picture's colour,
    // transparent ones leave the sheet.
    RgbImage sheet(pic.width, pic.height, 255);
    draw_marker_image(sheet, 0, 0, pic.width);
    for (uint32_t y = 0; y < pic.height; y += 7)
        for (uint32_t x = 0; x < pic.width; x += 7) {
            const uint8_t* p = pic.at(x, y);
            const uint8_t* s = sheet.at(x, y);
            if (p[3] == 255) {
                ASSERT_EQ(s[0], p[0]);
            }
            if (p[3] < 5) {  // alpha below 0.02 is skipped
                ASSERT_EQ(s[0], 255);
            }
        }
    // Width 0 draws nothing; a huge width far off the sheet costs only its visible part.
    RgbImage small(100, 100, 255);
    draw_marker_image(small, 0, 0, 0);
    EXPECT_FALSE(bbox_not(small));
    auto start = std::chrono::steady_clock::now();
    draw_marker_image(small, -2000000000, -2000000000, 4000000000u);
    draw_marker_image(small, 200, 200, 4000000000u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    RgbImage empty;
    draw_print_direction_marker(empty, 500, 300, std::make_pair(1.0, 1.0));
}

// For a crosswise print the marker is drawn into the sheet turned back: turning that sheet gives
// what drawing on a turned copy gives, and every pixel the marker changes lies in its area. Cases:
// both captions, a beside caption too wide for the sheet, an upward caption cut at the top, no
// captions, a margin too small, and sizes at two resolutions.
TEST(PrintDirectionMarker, DrawnIntoTheSheetTurnedBackAsOnATurnedCopy) {
    auto turn = [](const RgbImage& s) {  // turned (x, y) is the sheet's (y, H - 1 - x)
        RgbImage t(s.height, s.width);
        for (uint32_t y = 0; y < t.height; ++y)
            for (uint32_t x = 0; x < t.width; ++x) std::memcpy(t.at(x, y), s.at(y, s.height - 1 - x), 3);
        return t;
    };
    struct Case {
        uint32_t w, h, margin, dpi;  // of the sheet as printed (turned)
        std::optional<std::pair<double, double>> captions;
        bool drawn;
    } cases[] = {
        {1000, 800, 213, 300, std::make_pair(1.0, 1.0), true},
        {400, 800, 213, 300, std::make_pair(1.0, 2.5), true},
        {307, 307, 213, 300, std::make_pair(1.0132, 0.9871), true},
        {1000, 800, 213, 300, std::nullopt, true},
        {1000, 800, 212, 300, std::make_pair(1.0, 1.0), false},
        {151, 97, 60, 72, std::make_pair(0.97, 1.03), true},
        {74, 74, 51, 72, std::make_pair(1.0, 1.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} x {}, margin {}, {} dpi", c.w, c.h, c.margin, c.dpi));
        RgbImage sheet(c.h, c.w);  // turned a quarter clockwise it is c.w wide
        for (size_t i = 0; i < sheet.pixels.size(); ++i) sheet.pixels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
        const RgbImage plain = turn(sheet);
        RgbImage copy = plain;
        draw_print_direction_marker(copy, c.margin, c.dpi, c.captions);
        draw_print_direction_marker_turned(sheet, c.margin, c.dpi, c.captions);
        EXPECT_TRUE(turn(sheet).pixels == copy.pixels);

        const auto area = print_direction_marker_area(c.w, c.h, c.margin, c.dpi, c.captions);
        EXPECT_EQ(area.has_value(), c.drawn);
        size_t changed = 0, outside = 0;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                if (std::memcmp(plain.at(x, y), copy.at(x, y), 3) == 0) continue;
                ++changed;
                if (!area || x < area->x || y < area->y || x >= area->x + area->width || y >= area->y + area->height)
                    ++outside;
            }
        EXPECT_EQ(changed > 0, c.drawn);
        EXPECT_EQ(outside, 0u);
    }
}
