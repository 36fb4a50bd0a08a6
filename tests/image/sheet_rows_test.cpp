#include "image/sheet_rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fmt/format.h>

#include "image/encode.hpp"
#include "image/output_test_support.hpp"

using vrl::image::JpegBuffer;
using vrl::image::RgbImage;
using vrl::image::SheetRows;
using namespace vrl::testing;

namespace {

// The turn by its definition, one pixel at a time: turned (x, y) is the sheet's (y, H - 1 - x).
RgbImage turned_by_definition(const RgbImage& s) {
    RgbImage t(s.height, s.width);
    for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x) std::memcpy(t.at(x, y), s.at(y, s.height - 1 - x), 3);
    return t;
}

}  // namespace

// Any band of turned rows, on one thread or on all of them, holds the turned pixels: sizes on and
// across the 64-pixel tiles, single rows and columns, bands that start and end inside a tile.
TEST(SheetRows, BandsOfTurnedRowsHoldTheTurnedPixels) {
    struct Size {
        uint32_t w, h;
    };
    for (Size sz : {Size{1, 1}, Size{1, 77}, Size{77, 1}, Size{64, 64}, Size{65, 63}, Size{129, 200}, Size{301, 157}}) {
        SCOPED_TRACE(fmt::format("{} x {}", sz.w, sz.h));
        const RgbImage sheet = noise(sz.w, sz.h, sz.w * 7 + sz.h);
        const RgbImage want = turned_by_definition(sheet);
        const SheetRows rows = SheetRows::turned(sheet);
        ASSERT_EQ(rows.width(), want.width);
        ASSERT_EQ(rows.height(), want.height);
        EXPECT_EQ(rows.row(0), nullptr);
        struct Band {
            uint32_t y, n;
        };
        const uint32_t H = want.height;
        for (Band b : {Band{0, H}, Band{0, 1}, Band{H - 1, 1}, Band{H / 3, H - H / 3}, Band{H / 2, (H + 1) / 4}}) {
            if (b.n == 0) continue;
            const size_t bytes = rows.row_bytes() * b.n;
            std::vector<uint8_t> one(bytes, 1), all(bytes, 2);
            rows.copy_rows(b.y, b.n, one.data());
            rows.copy_rows_parallel(b.y, b.n, all.data());
            EXPECT_EQ(std::memcmp(one.data(), want.row(b.y), bytes), 0) << "rows " << b.y << " + " << b.n;
            EXPECT_EQ(std::memcmp(all.data(), want.row(b.y), bytes), 0) << "rows " << b.y << " + " << b.n;
        }
        // The sheet as it is hands out its own rows.
        const SheetRows as_is = SheetRows::of(sheet);
        EXPECT_EQ(as_is.row(sz.h - 1), sheet.row(sz.h - 1));
        std::vector<uint8_t> copy(sheet.pixels.size());
        as_is.copy_rows_parallel(0, sz.h, copy.data());
        EXPECT_TRUE(copy == sheet.pixels);
    }
}

// The turned rows' JPEG is TurboJPEG's JPEG of a turned copy, byte for byte, at every kind of
// quality (the fast DCT below 96, the accurate one from 96) and under TurboJPEG's environment
// switches; a quality TurboJPEG refuses is refused too.
TEST(SheetRows, TurnedJpegIsTurboJpegsJpegOfATurnedCopy) {
    const RgbImage sheet = photo_like(203, 389, 5);  // turned: 389 wide, 203 high (two bands)
    const RgbImage turned = turned_by_definition(sheet);
    auto both = [&](int quality) {
        JpegBuffer a, b;
        const bool ok_a = vrl::image::compress_jpeg(turned, quality, a).ok();
        const bool ok_b = vrl::image::compress_jpeg(SheetRows::turned(sheet), quality, b).ok();
        EXPECT_EQ(ok_a, ok_b) << "quality " << quality;
        if (!ok_a || !ok_b) return;
        ASSERT_EQ(a.size, b.size) << "quality " << quality;
        EXPECT_EQ(std::memcmp(a.data, b.data, a.size), 0) << "quality " << quality;
    };
    for (int q : {1, 50, 75, 95, 96, 100, 101, -1}) both(q);
    struct Env {
        const char* name;
        const char* value;
    };
    for (Env e : {Env{"TJ_OPTIMIZE", "1"}, Env{"TJ_PROGRESSIVE", "1"}, Env{"TJ_RESTART", "2"}, Env{"TJ_RESTART", "5b"},
                  Env{"TJ_ARITHMETIC", "1"}}) {
        SCOPED_TRACE(fmt::format("{}={}", e.name, e.value));
        ::setenv(e.name, e.value, 1);
        both(90);
        ::unsetenv(e.name);
    }
}
