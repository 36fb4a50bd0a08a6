/*
 * Compares the four border functions with independent, slower reference calculations, pixel by
 * pixel. Each function surrounds a picture with a border whose thickness is the requested wrap,
 * limited to the shorter picture side, and leaves the picture itself as it was. Seeded random
 * pictures in a shared table of shapes feed the formula tests, while two small hand-made pictures
 * pin down exact values. The feather test builds on the plain mirror, so a fault in mirror_wrap
 * with feather 0 shows up in the closed-formula test first.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "processing/average_wrap.hpp"
#include "processing/mirror_wrap.hpp"
#include "processing/solid_color_wrap.hpp"
#include "processing/stretch_wrap.hpp"

using namespace vrl;
using image::RgbImage;

namespace {

// std::mt19937 yields the same sequence for a seed on every platform, so a failing picture can be
// reproduced from its seed.
RgbImage random_image(uint32_t w, uint32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    RgbImage img(w, h);
    for (auto& v : img.pixels) v = static_cast<uint8_t>(rng());
    return img;
}

// Coordinates must already lie inside the image: a negative one would become a huge unsigned value
// in the cast.
std::array<uint8_t, 3> px(const RgbImage& img, int64_t x, int64_t y) {
    const uint8_t* p = img.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    return {p[0], p[1], p[2]};
}

// Reflects an index at either end with the edge pixel repeated: for n = 3, -1 gives 0, -2 gives 1,
// 3 gives 2 and 4 gives 1. It reflects once only, so i must lie in [-n, 2n). Limiting the border
// to the picture sides guarantees that.
int64_t mirror_index(int64_t i, int64_t n) { return i < 0 ? -1 - i : i < n ? i : 2 * n - 1 - i; }

// Picture size and requested border. The border actually made is min(wrap, w, h), so {4, 3, 10}
// gets 3 pixels.
struct Shape {
    uint32_t w, h, wrap;
};
// Wide, tall, square, one-pixel and wraps wider than the picture.
const Shape kShapes[] = {{7, 5, 2}, {5, 9, 3},   {6, 6, 6}, {4, 3, 10},  {1, 1, 1},
                         {9, 2, 1}, {13, 11, 4}, {3, 8, 8}, {25, 12, 5}, {9, 30, 5}};

}  // namespace

TEST(Wraps, ZeroWrapReturnsTheInputUnchanged) {
    const RgbImage src = random_image(6, 4, 1);
    // The mirror gets a feather of 5 here, which must have no effect when there is no border to
    // blend.
    for (const RgbImage& out : {processing::solid_color_wrap(src, 0, {1, 2, 3}), processing::mirror_wrap(src, 0, 5),
                                processing::stretch_wrap(src, 0), processing::average_wrap(src, 0)}) {
        EXPECT_EQ(out.width, 6u);
        EXPECT_EQ(out.height, 4u);
        EXPECT_EQ(out.pixels, src.pixels);
    }
}

TEST(Wraps, BorderIsClampedToThePictureSides) {
    const RgbImage src = random_image(100, 40, 2);
    // The shorter side is 40, so a wrap of 60 becomes 40 and gives 100 + 80 by 40 + 80. A wrap of
    // 10 fits and is used as asked.
    for (auto [wrap, ew, eh] : {std::tuple{60u, 180u, 120u}, std::tuple{10u, 120u, 60u}}) {
        for (const RgbImage& out :
             {processing::solid_color_wrap(src, wrap, {0, 0, 0}), processing::mirror_wrap(src, wrap, 3),
              processing::stretch_wrap(src, wrap), processing::average_wrap(src, wrap)}) {
            EXPECT_EQ(out.width, ew);
            EXPECT_EQ(out.height, eh);
        }
    }
}

TEST(Wraps, SolidStretchAndMirrorMatchTheirClosedFormulas) {
    uint32_t seed = 10;
    for (const Shape& s : kShapes) {
        const RgbImage src = random_image(s.w, s.h, seed++);
        // Signed 64-bit on purpose: x - k and y - k below must go negative in the left and top
        // border, where unsigned arithmetic would wrap around.
        const int64_t k = std::min({s.wrap, s.w, s.h});
        const std::array<uint8_t, 3> colour{12, 200, 77};
        const RgbImage solid = processing::solid_color_wrap(src, s.wrap, colour);
        const RgbImage stretch = processing::stretch_wrap(src, s.wrap);
        const RgbImage mirror = processing::mirror_wrap(src, s.wrap, 0);
        ASSERT_EQ(solid.width, s.w + 2 * k);
        ASSERT_EQ(stretch.height, s.h + 2 * k);
        for (int64_t y = 0; y < s.h + 2 * k; ++y)
            for (int64_t x = 0; x < s.w + 2 * k; ++x) {
                const int64_t sx = x - k, sy = y - k;
                const bool inside = sx >= 0 && sy >= 0 && sx < s.w && sy < s.h;
                EXPECT_EQ(px(solid, x, y), inside ? px(src, sx, sy) : colour);
                // Clamping both coordinates means a side strip repeats the nearest edge pixel and
                // a corner block is filled with the picture's corner pixel.
                EXPECT_EQ(px(stretch, x, y),
                          px(src, std::clamp<int64_t>(sx, 0, s.w - 1), std::clamp<int64_t>(sy, 0, s.h - 1)));
                EXPECT_EQ(px(mirror, x, y), px(src, mirror_index(sx, s.w), mirror_index(sy, s.h)))
                    << s.w << "x" << s.h << " wrap " << s.wrap << " at " << x << "," << y;
            }
    }
}

TEST(Wraps, MirrorOfThreeByThreeRepeatsTheEdgePixelAtTheFold) {
    RgbImage src(3, 3);
    // The tens digit is the row and the units digit the column, so expected values can be read as
    // source positions.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x) src.at(x, y)[0] = static_cast<uint8_t>(10 * y + x);
    const RgbImage out = processing::mirror_wrap(src, 2, 0);
    ASSERT_EQ(out.width, 7u);
    std::vector<int> first_row;
    for (uint32_t x = 0; x < 7; ++x) first_row.push_back(out.at(x, 0)[0]);
    EXPECT_EQ(first_row, (std::vector<int>{11, 10, 10, 11, 12, 12, 11}));  // source row 1
}

TEST(Wraps, MirrorFeatherBlendsEachFoldInTurn) {
    uint32_t seed = 40;
    for (const Shape& s : kShapes)
        for (uint32_t feather : {1u, 2u, 3u, 50u}) {
            const RgbImage src = random_image(s.w, s.h, seed++);
            const uint32_t k = std::min({s.wrap, s.w, s.h});
            // Feathering cannot reach further than the border. Without this limit k - 1 - n would
            // wrap below zero in the loops, as it would for the feather of 50 with each of these
            // shapes.
            const uint32_t c = std::min(feather, k);
            // Reference: the plain mirror, then the four folds pixel by pixel as described.
            RgbImage want = processing::mirror_wrap(src, s.wrap, 0);
            const uint32_t ow = want.width, oh = want.height, w = s.w, h = s.h;
            // Mixes the border pixel b with its mirror partner q in the picture direction and
            // writes only b. The share of q grows away from the fold: with c = 2 it is 0.25 at n =
            // 0 and 0.75 at n = 1. The final comparison is exact, so the float arithmetic and the
            // truncating cast matter as much as the weights.
            auto blend = [&](uint32_t bx, uint32_t by, uint32_t qx, uint32_t qy, uint32_t n) {
                const float t = (static_cast<float>(n) + 0.5f) / static_cast<float>(c);
                for (int ch = 0; ch < 3; ++ch) {
                    float v = float(want.at(bx, by)[ch]) * (1.0f - t) + float(want.at(qx, qy)[ch]) * t;
                    want.at(bx, by)[ch] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
                }
            };
            for (uint32_t n = 0; n < c; ++n)
                for (uint32_t y = 0; y < oh; ++y) blend(k - 1 - n, y, k + n, y, n);
            for (uint32_t n = 0; n < c; ++n)
                for (uint32_t y = 0; y < oh; ++y) blend(w + k + n, y, w + k - 1 - n, y, n);
            // The top and bottom folds run over the full output width and so pass over the
            // corners, which the side folds have already changed. They must come after the side
            // folds, since each pass truncates and works on the previous result.
            for (uint32_t n = 0; n < c; ++n)
                for (uint32_t x = 0; x < ow; ++x) blend(x, k - 1 - n, x, k + n, n);
            for (uint32_t n = 0; n < c; ++n)
                for (uint32_t x = 0; x < ow; ++x) blend(x, h + k + n, x, h + k - 1 - n, n);

            const RgbImage got = processing::mirror_wrap(src, s.wrap, feather);
            ASSERT_EQ(got.pixels, want.pixels) << s.w << "x" << s.h << " wrap " << s.wrap << " feather " << feather;

            // Blended pairs start equal, so a channel keeps its value or loses one per fold that
            // passes over it: one in the side strips, up to two in the corners. The picture is untouched.
            const RgbImage plain = processing::mirror_wrap(src, s.wrap, 0);
            for (uint32_t y = 0; y < oh; ++y)
                for (uint32_t x = 0; x < ow; ++x)
                    for (int ch = 0; ch < 3; ++ch) {
                        const int d = int(plain.at(x, y)[ch]) - got.at(x, y)[ch];
                        const bool in_x = x >= k && x < w + k, in_y = y >= k && y < h + k;
                        // Corner pixels lie outside the picture in both directions, so one side
                        // fold and one top or bottom fold reach them.
                        const int most = in_x && in_y ? 0 : in_x || in_y ? 1 : 2;
                        EXPECT_TRUE(d >= 0 && d <= most) << x << "," << y << " lost " << d;
                    }
        }
}

TEST(Wraps, AverageMatchesItsBandMeans) {
    uint32_t seed = 90;
    for (const Shape& s : kShapes) {
        const RgbImage src = random_image(s.w, s.h, seed++);
        const uint32_t k = std::min({s.wrap, s.w, s.h});
        // The band thickness comes from the width alone, also for the top and bottom bands: a
        // width of 25 gives 2. The lower limit of 1 keeps narrow pictures from producing an empty
        // band and a division by zero in mean, and the limit k keeps the bands inside the picture.
        const uint32_t b = std::min(std::max(1u, s.w / 10), k);
        // Averages each channel over a rectangle of the source, rounding down. The rectangle must
        // not be empty.
        auto mean = [&](uint32_t x0, uint32_t y0, uint32_t bw, uint32_t bh) {
            std::array<uint8_t, 3> m{};
            for (int ch = 0; ch < 3; ++ch) {
                uint64_t sum = 0;
                for (uint32_t y = y0; y < y0 + bh; ++y)
                    for (uint32_t x = x0; x < x0 + bw; ++x) sum += src.at(x, y)[ch];
                m[ch] = static_cast<uint8_t>(sum / (uint64_t{bw} * bh));
            }
            return m;
        };
        const auto l = mean(0, 0, b, s.h), r = mean(s.w - b, 0, b, s.h), t = mean(0, 0, s.w, b),
                   bo = mean(0, s.h - b, s.w, b);
        std::array<uint8_t, 3> m{};
        // The corner colour is the mean of the four band means, not of their pixels, so it is
        // rounded down twice and each side counts equally whatever its length. The bytes are
        // promoted to int, so a sum of up to 1020 does not overflow.
        for (int ch = 0; ch < 3; ++ch) m[ch] = static_cast<uint8_t>((l[ch] + r[ch] + t[ch] + bo[ch]) / 4);
        const RgbImage out = processing::average_wrap(src, s.wrap);
        for (uint32_t y = 0; y < s.h + 2 * k; ++y)
            for (uint32_t x = 0; x < s.w + 2 * k; ++x) {
                const bool cx = x >= k && x < s.w + k, cy = y >= k && y < s.h + k;
                // Beyond the picture, rows level with it take the left or right mean, columns
                // level with it the top or bottom mean, and what remains is a corner. The unsigned
                // x - k and y - k are evaluated only inside the picture, where they cannot wrap.
                std::array<uint8_t, 3> want = cx && cy ? px(src, x - k, y - k)
                                              : cy     ? (x < k ? l : r)
                                              : cx     ? (y < k ? t : bo)
                                                       : m;
                EXPECT_EQ(px(out, x, y), want) << s.w << "x" << s.h << " at " << x << "," << y;
            }
    }
}

TEST(Wraps, AverageOfHalfBlackHalfWhite) {
    RgbImage src(20, 20);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 10; x < 20; ++x) std::fill_n(src.at(x, y), 3, 255);
    // The bands are 20 / 10 = 2 pixels thick. Top and bottom cover equal black and white, 127.5
    // cut to 127, and the corners get (0 + 255 + 127 + 127) / 4 = 127.25, again 127.
    const RgbImage out = processing::average_wrap(src, 2);
    EXPECT_EQ(px(out, 0, 10), (std::array<uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(px(out, 23, 10), (std::array<uint8_t, 3>{255, 255, 255}));
    EXPECT_EQ(px(out, 10, 0), (std::array<uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(px(out, 10, 23), (std::array<uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(px(out, 0, 0), (std::array<uint8_t, 3>{127, 127, 127}));
    EXPECT_EQ(px(out, 23, 23), (std::array<uint8_t, 3>{127, 127, 127}));
}
