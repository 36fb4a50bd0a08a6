#include "processing/backside.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "processing/pixel_probe.hpp"

using vrl::image::DecodedImage;
using vrl::image::PixelLayout;
using vrl::image::RgbImage;
using vrl::model::LogoPosition;
using vrl::model::LogoProfile;
using vrl::processing::overlay_logo;
using vrl::test::bbox_not;
using vrl::test::Box;

namespace {

DecodedImage solid(uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b) {
    DecodedImage img{w, h, PixelLayout::Rgb8, {}};
    for (size_t i = 0; i < size_t{w} * h; ++i) img.data.insert(img.data.end(), {r, g, b});
    return img;
}

LogoProfile profile(uint32_t size_percent, uint32_t opacity = 100, LogoPosition pos = LogoPosition::TopCenter) {
    LogoProfile p;
    p.position = pos;
    p.size_percent = size_percent;
    p.opacity = opacity;
    return p;
}

}  // namespace

TEST(Logo, SizeFollowsTheMarginAndTheSheetWidth) {
    struct Case {
        uint32_t w0, h0, sheet_w, a, size_percent;
        Box box;
    } cases[] = {
        // 50% of a 100 px margin: 50 high, centred in the top margin and across the sheet.
        {200, 100, 500, 100, 50, {200, 25, 299, 74}},
        // 0% still gives 4 pixels; 200% is cut to the margin.
        {200, 100, 500, 100, 0, {246, 48, 253, 51}},
        {200, 100, 500, 100, 200, {150, 0, 349, 99}},
        // A very wide logo is limited by the sheet width: 1000 x 10 becomes 500 x 5.
        {1000, 10, 500, 100, 100, {0, 47, 499, 51}},
    };
    for (const auto& k : cases) {
        RgbImage sheet(k.sheet_w, 400, 255);
        overlay_logo(sheet, k.a, solid(k.w0, k.h0, 0, 0, 255), profile(k.size_percent));
        auto box = bbox_not(sheet);
        ASSERT_TRUE(box);
        EXPECT_EQ(*box, k.box) << k.w0 << "x" << k.h0 << " " << k.size_percent << "%";
    }
}

TEST(Logo, PositionPicksTopOrBottomMargin) {
    struct Case {
        LogoPosition pos;
        int64_t y0;
    } cases[] = {
        {LogoPosition::TopLeft, 25},     {LogoPosition::TopCenter, 25},     {LogoPosition::TopRight, 25},
        {LogoPosition::BottomLeft, 325}, {LogoPosition::BottomCenter, 325}, {LogoPosition::BottomRight, 325},
        {LogoPosition::Center, 325},
    };
    for (const auto& k : cases) {
        RgbImage sheet(500, 400, 255);
        overlay_logo(sheet, 100, solid(200, 100, 0, 0, 255), profile(50, 100, k.pos));
        auto box = bbox_not(sheet);
        ASSERT_TRUE(box);
        EXPECT_EQ(*box, (Box{200, k.y0, 299, k.y0 + 49}));
    }
}

TEST(Logo, OpacityAndAlpha) {
    auto centre = [](const RgbImage& s) { return s.at(250, 50); };
    RgbImage full(500, 400, 255), over(500, 400, 255), half(500, 400, 255), none(500, 400, 255);
    overlay_logo(full, 100, solid(200, 100, 0, 0, 255), profile(50, 100));
    overlay_logo(over, 100, solid(200, 100, 0, 0, 255), profile(50, 250));
    overlay_logo(half, 100, solid(200, 100, 0, 0, 255), profile(50, 50));
    overlay_logo(none, 100, solid(200, 100, 0, 0, 255), profile(50, 0));
    EXPECT_EQ(full.pixels, over.pixels);  // above 100 counts as 100
    EXPECT_EQ(centre(full)[0], 0);        // no alpha channel: fully opaque
    EXPECT_EQ(centre(full)[2], 255);
    EXPECT_EQ(centre(half)[0], 127);  // 255 * 0.5 truncated
    EXPECT_FALSE(bbox_not(none));

    // Alpha times opacity; below 0.01 the pixel is left alone.
    DecodedImage a{2, 1, PixelLayout::Rgba8, {0, 0, 0, 128, 0, 0, 0, 2}};
    RgbImage sheet(2, 8, 255);
    overlay_logo(sheet, 4, a, profile(100));  // T = 4 > h: fits 2 x 1 -> 2 x 1 (sheet width 2)
    auto box = bbox_not(sheet);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->width(), 1);
}

TEST(Logo, TurnedHalfWay) {
    // Left half red, right half blue, top row green: on the sheet blue is left, red right and
    // the green row at the bottom.
    DecodedImage logo{40, 20, PixelLayout::Rgb8, {}};
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            if (y == 0) logo.data.insert(logo.data.end(), {0, 255, 0});
            else if (x < 20) logo.data.insert(logo.data.end(), {255, 0, 0});
            else logo.data.insert(logo.data.end(), {0, 0, 255});
        }
    RgbImage sheet(40, 100, 255);
    overlay_logo(sheet, 20, logo, profile(100));  // 40 x 20 exactly: no resampling
    EXPECT_TRUE(vrl::test::is_rgb(sheet, 5, 5, 0, 0, 255));
    EXPECT_TRUE(vrl::test::is_rgb(sheet, 35, 5, 255, 0, 0));
    EXPECT_TRUE(vrl::test::is_rgb(sheet, 10, 19, 0, 255, 0));
    EXPECT_TRUE(vrl::test::is_rgb(sheet, 10, 0, 0, 0, 255));
}

TEST(Logo, SmallMarginsEmptyLogosAndHugeMarginsAreSafe) {
    for (uint32_t a : {0u, 1u, 2u, 3u}) {
        RgbImage sheet(500, 400, 255);
        overlay_logo(sheet, a, solid(10, 10, 0, 0, 0), profile(100));
        EXPECT_FALSE(bbox_not(sheet));
    }
    RgbImage sheet(500, 400, 255);
    overlay_logo(sheet, 100, DecodedImage{}, profile(100));
    overlay_logo(sheet, 100, DecodedImage{0, 10, PixelLayout::Rgb8, {}}, profile(100));
    EXPECT_FALSE(bbox_not(sheet));
    // A tall thin logo in a margin far larger than the sheet (100 x 100000 pixels once
    // scaled): only the visible part is made.
    auto start = std::chrono::steady_clock::now();
    overlay_logo(sheet, 4000000000u, solid(1, 1000, 0, 0, 0), profile(100));  // lands far below
    EXPECT_FALSE(bbox_not(sheet));
    overlay_logo(sheet, 100000u, solid(1, 1000, 0, 0, 0), profile(100));
    RgbImage empty;
    overlay_logo(empty, 100, solid(10, 10, 0, 0, 0), profile(100));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(*bbox_not(sheet), (Box{200, 0, 299, 399}));
}
