/*
 * Renders small collages from image files written to a temporary directory and checks chosen
 * pixels, or compares whole canvases where two routes must agree exactly. Most tests run at one
 * pixel per millimetre, so item positions can be read directly as pixel coordinates. The shadow
 * test compares the renderer with a plain full-size blur kept here as a reference, so a change to
 * the shadow arithmetic has to be made in both places. The rest covers stacking, rotation,
 * opacity, frames, crops, background photos and size limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/test_files.hpp"
#include "processing/collage.hpp"
#include "processing/pixel_probe.hpp"

using namespace vrl;
using image::RgbImage;
using processing::CollageBackground;
using processing::render_collage;

namespace {

// A PNG of four flat quadrants: red, green / blue, yellow.
std::string quadrant_png(const test::TempDir& dir, const std::string& name, uint32_t w, uint32_t h) {
    test::PngSpec spec{w, h};
    spec.samples.resize(size_t(w) * h * 3);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &spec.samples[(size_t(y) * w + x) * 3];
            bool right = x >= w / 2, bottom = y >= h / 2;
            // The bottom right quadrant sets both red and green, which makes yellow; blue is set
            // only at the bottom left. Four distinct colours let one probe tell which part of the
            // source landed there, and so reveal a wrong turn, crop or shift.
            p[0] = (!bottom) ? (right ? 0 : 255) : (right ? 255 : 0);
            p[1] = (!bottom) ? (right ? 255 : 0) : (right ? 255 : 0);
            p[2] = (bottom && !right) ? 255 : 0;
        }
    std::string path = dir.file(name);
    test::write_bytes(path, test::make_png_spec(spec));
    return path;
}

std::string flat_png(const test::TempDir& dir, const std::string& name, uint32_t w, uint32_t h, processing::Rgb c) {
    test::PngSpec spec{w, h};
    spec.samples.resize(size_t(w) * h * 3);
    for (size_t i = 0; i < spec.samples.size(); i += 3) {
        spec.samples[i] = c[0];
        spec.samples[i + 1] = c[1];
        spec.samples[i + 2] = c[2];
    }
    std::string path = dir.file(name);
    test::write_bytes(path, test::make_png_spec(spec));
    return path;
}

model::CollageItem item_at(const std::string& path, double x, double y, double w, double h, uint32_t z = 0) {
    model::CollageItem it;
    // Items made here share one id, so stacking in these tests can depend only on z_index and list
    // order.
    it.id = "i";
    it.image_path = path;
    it.x = x;
    it.y = y;
    it.width_mm = w;
    it.height_mm = h;
    it.z_index = z;
    it.opacity = 1.0;
    return it;
}

// At 25.4 dpi one millimetre is one pixel, which keeps the geometry readable.
constexpr double kDpi = 25.4;

processing::Rgb px(const RgbImage& img, uint32_t x, uint32_t y) {
    const uint8_t* p = img.at(x, y);
    return {p[0], p[1], p[2]};
}

}  // namespace

TEST(CollageColor, ParsesHexWithCollageGreyForWhatDoesNotRead) {
    struct Case {
        const char* text;
        processing::Rgb want;
    } cases[] = {
        {"#ffffff", {255, 255, 255}}, {"#102030", {16, 32, 48}},     {"##102030", {16, 32, 48}},
        {"102030", {16, 32, 48}},     {"#10203040ff", {16, 32, 48}}, {"#12", {230, 230, 230}},
        {"", {230, 230, 230}},        {"#10zz30", {16, 230, 48}},    {"#AbCdEf", {0xab, 0xcd, 0xef}},
    };
    // The grey 230 stands in per channel: in "#10zz30" only the middle pair fails, giving 16, 230,
    // 48. Text too short for three pairs becomes grey as a whole, so "#12" does not keep 0x12 as
    // red. Repeated leading # signs are dropped, and digits after the sixth are ignored.
    for (const auto& c : cases) EXPECT_EQ(processing::parse_collage_color(c.text), c.want) << c.text;
}

TEST(Collage, EmptyCanvasIsBackgroundAndZeroWidthGivesOnePixelColumn) {
    RgbImage white = render_collage({}, 40, 30, {}, kDpi, false, 0);
    EXPECT_EQ(white.width, 40u);
    EXPECT_EQ(white.height, 30u);
    EXPECT_EQ(test::count_not(white, 255), 0u);

    CollageBackground bg;
    bg.color = "#102030";
    // 0.2 mm rounds to 0 px, which is raised to 1 for the canvas. An item of that width is left
    // out instead, as the test of unreadable sources shows.
    RgbImage thin = render_collage({}, 0.2, 30, bg, kDpi, false, 0);
    EXPECT_EQ(thin.width, 1u);
    EXPECT_EQ(thin.height, 30u);
    EXPECT_EQ(px(thin, 0, 29), (processing::Rgb{16, 32, 48}));
}

TEST(Collage, StackingFollowsZIndexThenListOrder) {
    test::TempDir dir;
    std::string red = flat_png(dir, "r.png", 8, 8, {255, 0, 0});
    std::string blue = flat_png(dir, "b.png", 8, 8, {0, 0, 255});
    // Equal zIndex: the later item wins.
    RgbImage same =
        render_collage({item_at(red, 0, 0, 10, 10, 0), item_at(blue, 0, 0, 10, 10, 0)}, 10, 10, {}, kDpi, false, 0);
    EXPECT_EQ(px(same, 5, 5), (processing::Rgb{0, 0, 255}));
    // Lower zIndex is drawn first whatever the list order.
    RgbImage ordered =
        render_collage({item_at(red, 0, 0, 10, 10, 1), item_at(blue, 0, 0, 10, 10, 0)}, 10, 10, {}, kDpi, false, 0);
    EXPECT_EQ(px(ordered, 5, 5), (processing::Rgb{255, 0, 0}));
}

TEST(Collage, EmptySlotsAndUnreadableSourcesAreLeftOut) {
    test::TempDir dir;
    std::string red = flat_png(dir, "r.png", 8, 8, {255, 0, 0});
    auto slot = item_at(red, 0, 0, 10, 10);
    slot.image_path.reset();
    slot.source_preview = "data:image/jpeg;base64,AAAA";
    auto missing = item_at(dir.file("gone.jpg"), 0, 0, 10, 10);
    missing.source_preview = "data:image/jpeg;base64,%%%";  // broken: falls back to the missing file
    auto no_comma = item_at(dir.file("gone2.jpg"), 0, 0, 10, 10);
    no_comma.source_preview = "no comma here";
    // The red file is readable, so only the rounded width keeps this item off the canvas.
    auto zero = item_at(red, 0, 0, 0.2, 10);  // rounds to 0 px wide
    RgbImage img = render_collage({slot, missing, no_comma, zero}, 10, 10, {}, kDpi, false, 0);
    EXPECT_EQ(test::count_not(img, 255), 0u);
}

TEST(Collage, RotationThresholdsAndQuarterTurn) {
    test::TempDir dir;
    std::string quad = quadrant_png(dir, "q.png", 40, 20);
    auto render_at = [&](double rotation) {
        // The item spans x 10 to 49 and y 20 to 39, so its centre is also the centre of the canvas
        // and a quarter turn stays fully visible.
        auto it = item_at(quad, 10, 20, 40, 20);
        it.rotation = rotation;
        return render_collage({it}, 60, 60, {}, kDpi, false, 0);
    };
    RgbImage flat = render_at(0);
    // Exact equality is asked for here: a tiny positive angle and whole turns must give the same
    // pixels as no rotation, without traces of resampling.
    EXPECT_EQ(render_at(0.05).pixels, flat.pixels);
    EXPECT_EQ(render_at(360).pixels, flat.pixels);
    EXPECT_EQ(render_at(720).pixels, flat.pixels);

    // A quarter turn clockwise about the centre (30, 30): the 40 x 20 item stands 20 x 40,
    // and its top-left red quadrant moves to the top right.
    RgbImage turned = render_at(90);
    auto box = test::bbox_not(turned, 255);
    ASSERT_TRUE(box);
    // The tolerance of one pixel allows for blended edges along the turned outline.
    EXPECT_NEAR(box->width(), 20, 1);
    EXPECT_NEAR(box->height(), 40, 1);
    EXPECT_EQ(px(turned, 35, 15), (processing::Rgb{255, 0, 0}));
    // -0.05 takes the turned path but looks unturned.
    RgbImage nearly = render_at(-0.05);
    // Only a point well inside the red quadrant is compared, because pixels along the edges may
    // differ after resampling.
    EXPECT_EQ(px(nearly, 15, 25), px(flat, 15, 25));
}

TEST(Collage, OpacityClampsAndBlendsBelowTheOpaqueThreshold) {
    test::TempDir dir;
    std::string black = flat_png(dir, "k.png", 8, 8, {0, 0, 0});
    auto draw = [&](double opacity) {
        auto it = item_at(black, 0, 0, 10, 10);
        it.opacity = opacity;
        // The image fills columns 0 to 9 and the 2 px frame lies outside it in columns 10 and 11,
        // which is why column 12 must be white again.
        it.border = model::CollageBorder{2, "#ff0000"};
        return render_collage({it}, 20, 20, {}, kDpi, false, 0);
    };
    EXPECT_EQ(px(draw(1.5), 5, 5), (processing::Rgb{0, 0, 0}));
    EXPECT_EQ(px(draw(0.9995), 5, 5), (processing::Rgb{0, 0, 0}));
    EXPECT_EQ(px(draw(0.998), 5, 5), (processing::Rgb{0, 0, 0}));  // trunc(255 * 0.002) = 0
    // 255 * 0.5 is 127.5 and is truncated, not rounded, to 127.
    EXPECT_EQ(px(draw(0.5), 5, 5), (processing::Rgb{127, 127, 127}));
    RgbImage hidden = draw(-1);
    // A negative opacity counts as 0. White here also shows that the frame is painted as a ring
    // only, without filling the area under the image.
    EXPECT_EQ(px(hidden, 5, 5), (processing::Rgb{255, 255, 255}));
    EXPECT_EQ(px(hidden, 11, 5), (processing::Rgb{255, 0, 0}));  // the frame is still drawn
    EXPECT_EQ(px(hidden, 12, 5), (processing::Rgb{255, 255, 255}));
}

TEST(Collage, FrameStaysAxisParallelUnderATurnedImage) {
    test::TempDir dir;
    std::string black = flat_png(dir, "k.png", 8, 8, {0, 0, 0});
    auto it = item_at(black, 20, 20, 20, 20);
    it.rotation = 45;
    // The ring is laid around the unturned 20 to 39 square and so reaches from 17 to 42. Turned by
    // 45 degrees, the square extends about 14.1 px from its centre (30, 30): far enough up to
    // cover row 18 in the middle, but well short of the ring's corners. The probe at (30, 18)
    // therefore also fixes the order, frame first and image on top.
    it.border = model::CollageBorder{3, "#00ff00"};
    RgbImage img = render_collage({it}, 60, 60, {}, kDpi, false, 0);
    // The ring's corners lie outside the turned square and keep the frame colour.
    EXPECT_EQ(px(img, 17, 17), (processing::Rgb{0, 255, 0}));
    EXPECT_EQ(px(img, 42, 42), (processing::Rgb{0, 255, 0}));
    // The turned image covers the middle of the ring's top edge.
    EXPECT_EQ(px(img, 30, 18), (processing::Rgb{0, 0, 0}));
}

// The full-mask shadow as written: used to check that the clipped working window changes nothing.
RgbImage reference_shadow(uint32_t W, uint32_t H, int64_t px, int64_t py, int64_t tw, int64_t th,
                          const model::CollageShadow& s, double p) {
    RgbImage canvas(W, H, 255);
    processing::Rgb color = processing::parse_collage_color(s.color);
    int64_t sx = std::llround(s.offset_x * p), sy = std::llround(s.offset_y * p);
    // Blur 10 at one pixel per millimetre gives sigma 4, and blur 25 gives 10. Blur 0 is raised to
    // 1, so even an unblurred shadow has a soft edge.
    int64_t sigma = std::max<int64_t>(std::llround(std::max(0.0, s.blur * p * 0.4)), 1);
    // Three box passes of radius sigma carry the shadow at most 3 * sigma pixels outwards, so the
    // border q keeps the mask edge from cutting it off. With sigma 4 the border is 14, and a 30 x
    // 20 item gets a 58 x 48 mask.
    int64_t q = 3 * sigma + 2, mw = tw + 2 * q, mh = th + 2 * q;
    std::vector<float> m(size_t(mw * mh), 0.0f), t(m.size());
    for (int64_t j = q; j < q + th; ++j)
        for (int64_t i = q; i < q + tw; ++i) m[size_t(j * mw + i)] = 0.4f;
    // The divisor is the full window even near the ends of a line, so samples beyond the mask
    // count as zero.
    float inv = 1.0f / float(2 * sigma + 1);
    auto pass = [&](const std::vector<float>& src, std::vector<float>& dst, bool horizontal) {
        int64_t n = horizontal ? mw : mh, lines = horizontal ? mh : mw;
        for (int64_t l = 0; l < lines; ++l) {
            // One loop serves both directions: k runs along the line being blurred and l selects
            // the row or column.
            auto at = [&](int64_t k) -> size_t { return horizontal ? size_t(l * mw + k) : size_t(k * mw + l); };
            float sum = 0;
            // The window for k = 0 covers -sigma to sigma, of which only 0 to sigma exist.
            for (int64_t k = 0; k <= sigma && k < n; ++k) sum += src[at(k)];
            for (int64_t k = 0; k < n; ++k) {
                // The value is stored before the window slides on to k + 1. Changing the order of
                // the addition and subtraction could alter the float rounding, and the caller
                // compares pixels exactly.
                dst[at(k)] = sum * inv;
                if (k + sigma + 1 < n) sum += src[at(k + sigma + 1)];
                if (k - sigma >= 0) sum -= src[at(k - sigma)];
            }
        }
    };
    // Each round blurs rows from m into t and columns back into m, so the finished mask is in m.
    // Repeating the box blur three times approximates a Gaussian.
    for (int r = 0; r < 3; ++r) {
        pass(m, t, true);
        pass(t, m, false);
    }
    for (int64_t j = 0; j < mh; ++j)
        for (int64_t i = 0; i < mw; ++i) {
            // Mask cell (q, q) is the item's top-left corner, moved by the shadow offset.
            int64_t X = px + sx - q + i, Y = py + sy - q + j;
            double a = m[size_t(j * mw + i)];
            // The cut-off changes the result: truncation would turn white into 254 under even the
            // faintest black shadow.
            if (a < 0.005 || X < 0 || Y < 0 || X >= W || Y >= H) continue;
            // The rectangle skipped is the item's own, without the offset, so the shadow cannot
            // show through a transparent item.
            if (X >= px && X < px + tw && Y >= py && Y < py + th) continue;
            uint8_t* d = canvas.at(uint32_t(X), uint32_t(Y));
            for (int c = 0; c < 3; ++c)
                d[c] = uint8_t(std::trunc(std::clamp(color[c] * a + d[c] * (1 - a), 0.0, 255.0)));
        }
    return canvas;
}

TEST(Collage, ShadowIsAHaloNeverUnderTheItemAndClippingChangesNothing) {
    test::TempDir dir;
    std::string black = flat_png(dir, "k.png", 8, 8, {0, 0, 0});
    struct Case {
        double x, y, w, h, blur, ox, oy;
    } cases[] = {
        {20, 20, 20, 10, 0, 0, 0},     // blur 0 still softens by sigma 1
        {-15, 5, 30, 20, 10, 4, -3},   // partly off the left edge, large blur
        {50, 50, 30, 30, 25, -8, -8},  // mostly off the bottom right
    };
    for (const auto& c : cases) {
        auto it = item_at(black, c.x, c.y, c.w, c.h);
        it.opacity = 0;  // leave only the shadow
        it.shadow = model::CollageShadow{"#000000", c.blur, c.ox, c.oy};
        RgbImage got = render_collage({it}, 60, 60, {}, kDpi, false, 0);
        RgbImage want = reference_shadow(60, 60, std::llround(c.x), std::llround(c.y), std::llround(c.w),
                                         std::llround(c.h), *it.shadow, 1.0);
        EXPECT_EQ(got.pixels, want.pixels) << c.x << "," << c.y;
        // With a negative x these probes would fall outside the canvas, and the conversion to
        // uint32_t would wrap.
        if (c.x >= 0) {
            EXPECT_EQ(px(got, uint32_t(c.x + 1), uint32_t(c.y + 1)), (processing::Rgb{255, 255, 255}));
            EXPECT_NE(px(got, uint32_t(c.x - 1), uint32_t(c.y + 2)), (processing::Rgb{255, 255, 255}));
        }
    }
    // An enormous blur is too faint to draw and costs nothing.
    auto faint = item_at(black, 10, 10, 10, 10);
    faint.opacity = 0;
    // Sigma becomes 400 million pixels here, which spreads a 10 px item far below the 0.005
    // cut-off. A mask sized from sigma could not be allocated, so this must be recognised
    // beforehand.
    faint.shadow = model::CollageShadow{"#000000", 1e9, 0, 0};
    EXPECT_EQ(test::count_not(render_collage({faint}, 60, 60, {}, kDpi, false, 0), 255), 0u);
}

TEST(Collage, CropFromAQuarterSizePreviewShowsThePartOfTheFullSource) {
    test::TempDir dir;
    std::string full = quadrant_png(dir, "full.png", 400, 200);
    // The page's reduced copy: a quarter of each side, as a JPEG data URL.
    auto decoded = image::load_rgb_image(quadrant_png(dir, "small.png", 100, 50));
    ASSERT_TRUE(decoded);
    auto jpeg = image::encode_jpeg(image::to_rgb(*decoded), 95);
    ASSERT_TRUE(jpeg);
    auto it = item_at(full, 0, 0, 20, 20);
    // The rectangle counts in pixels of the 400 x 200 file. On the 100 x 50 preview it has to
    // shrink to 50, 25, 50, 25; used unscaled it would start outside the preview.
    it.crop_rect = model::CropRect{200, 100, 200, 100};  // bottom-right (yellow) quadrant in full pixels
    it.source_preview = "data:image/jpeg;base64," + image::base64_encode(*jpeg);
    RgbImage from_preview = render_collage({it}, 20, 20, {}, kDpi, true, 1200);
    processing::Rgb mid = px(from_preview, 10, 10);
    // JPEG is lossy, so the preview is checked against limits, while the PNG read below must match
    // exactly.
    EXPECT_GT(mid[0], 240);
    EXPECT_GT(mid[1], 240);
    EXPECT_LT(mid[2], 20);

    it.source_preview.reset();
    RgbImage from_file = render_collage({it}, 20, 20, {}, kDpi, false, 0);
    EXPECT_EQ(px(from_file, 10, 10), (processing::Rgb{255, 255, 0}));
}

TEST(Collage, BackgroundPhotoCoversWithPositionAndIgnoresScaleBelowOne) {
    test::TempDir dir;
    const std::string photo = quadrant_png(dir, "bg.png", 200, 100);
    // Covering 50 x 50 with a 200 x 100 photo takes the larger ratio, 0.5. That leaves 50 px to
    // spare across and none down, so x = 0 shows the left half and x = 1 the right half, while y
    // has no effect.
    auto with = [&](double x, double y, double scale) {
        CollageBackground bg;
        bg.image_path = photo;
        bg.pos_x = x;
        bg.pos_y = y;
        bg.scale = scale;
        return render_collage({}, 50, 50, bg, kDpi, false, 0);  // the photo covers 100 x 50
    };
    RgbImage left = with(0, 0, 1);
    EXPECT_EQ(px(left, 5, 5), (processing::Rgb{255, 0, 0}));
    EXPECT_EQ(px(left, 5, 45), (processing::Rgb{0, 0, 255}));
    RgbImage right = with(1, 1, 1);
    EXPECT_EQ(px(right, 45, 5), (processing::Rgb{0, 255, 0}));
    EXPECT_EQ(px(right, 45, 45), (processing::Rgb{255, 255, 0}));
    // A scale of 0.5 would shrink the photo to 50 x 25 and bare part of the canvas, so it is
    // treated as 1.
    EXPECT_EQ(with(0.3, 0.5, 0.5).pixels, with(0.3, 0.5, 1.0).pixels);
}

TEST(Collage, BackgroundPhotoEndingPartWayIsLeftOut) {
    test::TempDir dir;
    test::PngSpec spec{120, 600};
    spec.samples = test::photo_like(120, 600, 5).pixels;
    const test::Bytes png = test::make_png_spec(spec);
    CollageBackground plain;
    plain.color = "#102030";
    const RgbImage want = render_collage({}, 50, 40, plain, kDpi, false, 0);
    // Its rows are read in bands: cut below the ones the canvas shows, which are drawn by then.
    for (double keep : {0.5, 0.9}) {
        const std::string path = dir.file("cut.png");
        test::write_bytes(path, test::Bytes(png.begin(), png.begin() + std::ptrdiff_t(png.size() * keep)));
        CollageBackground bg = plain;
        bg.image_path = path;
        // The photo is scaled to 50 x 250, so from the top the canvas shows only the first 96 or
        // so of its 600 rows. The damage is met after those rows, and the background colour must
        // still replace them completely.
        bg.pos_y = 0;
        EXPECT_TRUE(render_collage({}, 50, 40, bg, kDpi, false, 0).pixels == want.pixels) << keep;
    }
}

TEST(Collage, CanvasSizeRefusesWhatCannotBeAllocated) {
    // This is about 7087 x 4724 px, or 100 MB at three bytes per pixel.
    EXPECT_TRUE(processing::collage_canvas_size(600, 400, 300));
    EXPECT_FALSE(processing::collage_canvas_size(0, 400, 300));
    // NAN compares false with everything, so a test such as "height <= 0" alone would let it
    // through.
    EXPECT_FALSE(processing::collage_canvas_size(600, NAN, 300));
    // Each side would be about 1.2e10 px, and their product no longer fits into 64 bits, so the
    // limit has to be checked without overflowing.
    EXPECT_FALSE(processing::collage_canvas_size(1e9, 1e9, 300));
}
