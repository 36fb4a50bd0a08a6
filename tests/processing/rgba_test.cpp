/*
 * Covers the RGBA helpers: conversion of decoded pixels to 8 bits per channel, resizing as a whole
 * or by window, the half turn and PNG decoding. Inputs are tiny images built in memory, so the
 * expected bytes can be worked out by hand. The window test takes the full resize as its
 * reference, which ties the two functions to the same result.
 */
#include "processing/rgba.hpp"

#include <gtest/gtest.h>

#include <cstring>

using vrl::image::DecodedImage;
using vrl::image::PixelLayout;
using namespace vrl::processing;

TEST(Rgba, ConvertsEveryLayout) {
    DecodedImage g;
    g.width = 1;
    g.height = 1;
    g.layout = PixelLayout::GrayAlpha16;
    // The one grey value must fill red, green and blue. Alpha 32768 scales to 32768 * 255 / 65535
    // = 127.502, which rounds to 128.
    uint16_t ga[2] = {65535, 32768};
    g.data.resize(4);
    std::memcpy(g.data.data(), ga, 4);
    auto a = to_rgba8(g);
    EXPECT_EQ(std::vector<uint8_t>(a.pixels.begin(), a.pixels.end()), (std::vector<uint8_t>{255, 255, 255, 128}));

    DecodedImage rgb{1, 1, PixelLayout::Rgb8, {10, 20, 30}};
    EXPECT_EQ(to_rgba8(rgb).pixels, (std::vector<uint8_t>{10, 20, 30, 255}));  // no alpha: opaque

    DecodedImage f;
    f.width = 1;
    f.height = 1;
    f.layout = PixelLayout::Rgba32F;
    // Values above 1 are clamped, so 2.0 gives 255 instead of wrapping, and 0.5 * 255 = 127.5
    // rounds up to 128.
    float fv[4] = {1.0f, 0.0f, 2.0f, 0.5f};
    f.data.resize(16);
    std::memcpy(f.data.data(), fv, 16);
    EXPECT_EQ(to_rgba8(f).pixels, (std::vector<uint8_t>{255, 0, 255, 128}));

    // A 4 x 4 RGB picture needs 48 bytes but only 3 are given. The output still has its full 4 * 4
    // * 4 = 64 bytes; their values are not checked.
    DecodedImage short_buffer{4, 4, PixelLayout::Rgb8, {1, 2, 3}};
    EXPECT_EQ(to_rgba8(short_buffer).pixels.size(), 64u);
}

TEST(Rgba, ResizeKeepsFlatColourAndTransparentEdgesClean) {
    // A red square on a transparent background whose hidden colour is green: premultiplied
    // resampling never lets the green show at the edges.
    RgbaImage src(40, 40);
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            uint8_t* p = src.at(x, y);
            bool in = x >= 10 && x < 30 && y >= 10 && y < 30;
            p[0] = in ? 200 : 0;
            p[1] = in ? 0 : 255;
            p[2] = 0;
            p[3] = in ? 255 : 0;
        }
    auto out = resize_rgba(src, 13, 17);
    ASSERT_EQ(out.width, 13u);
    ASSERT_EQ(out.height, 17u);
    for (uint32_t y = 0; y < out.height; ++y)
        for (uint32_t x = 0; x < out.width; ++x) {
            const uint8_t* p = out.at(x, y);
            if (p[3] > 20) {
                EXPECT_LT(p[1], 40) << x << "," << y;
            }
        }
    // The square spans about x 3.25 to 9.75 and y 4.25 to 12.75 after scaling, so (6, 8) is well
    // inside it and must keep the exact red and full alpha.
    EXPECT_EQ(out.at(6, 8)[0], 200);
    EXPECT_EQ(out.at(6, 8)[3], 255);
    EXPECT_EQ(out.at(0, 0)[3], 0);

    // A window of the result equals the same part of the whole result.
    auto whole = resize_rgba(src, 90, 70);
    auto part = resize_rgba_window(src, 90, 70, 20, 30, 25, 15);
    ASSERT_EQ(part.width, 25u);
    ASSERT_EQ(part.height, 15u);
    for (uint32_t y = 0; y < 15; ++y)
        for (uint32_t x = 0; x < 25; ++x)
            for (int c = 0; c < 4; ++c) ASSERT_EQ(part.at(x, y)[c], whole.at(x + 20, y + 30)[c]);
    // A window past the end is cut to the result.
    EXPECT_EQ(resize_rgba_window(src, 90, 70, 80, 65, 50, 50).width, 10u);
    // An empty source still yields an image of the requested width.
    EXPECT_EQ(resize_rgba(RgbaImage{}, 5, 5).width, 5u);
}

TEST(Rgba, RotateHalfTurn) {
    RgbaImage img(2, 1);
    img.at(0, 0)[0] = 1;
    img.at(1, 0)[0] = 2;
    auto r = rotate_180(img);
    EXPECT_EQ(r.at(0, 0)[0], 2);
    EXPECT_EQ(r.at(1, 0)[0], 1);
}

TEST(Rgba, DecodePngRejectsGarbage) {
    const uint8_t junk[] = {1, 2, 3, 4, 5};
    EXPECT_FALSE(decode_png_rgba(junk).ok());
}
