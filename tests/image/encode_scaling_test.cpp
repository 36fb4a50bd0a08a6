/*
 * Checks the Base64 codec, the JPEG encoder, the resampler and the fit-to-limit scaling against
 * fixed vectors, known geometry and a slow reference. The encoder tests read results back, through
 * TurboJPEG or by decoding the data URL, instead of comparing whole files. The resampler tests go
 * from simple properties, such as flat images staying flat and a ramp staying a ramp, up to byte
 * equality with one_axis and reference_resample. Those helpers take their weights from the
 * library's own axis_weights, so they check how weights are applied, not the weights themselves.
 * Inputs are deterministic, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/encode.hpp"
#include "image/resample.hpp"
#include "image/scaling.hpp"
#include "image/test_files.hpp"

using namespace vrl;
using namespace vrl::image;

TEST(Base64, Rfc4648VectorsAndStrictDecoding) {
    const char* plain[] = {"", "f", "fo", "foo", "foob", "fooba", "foobar"};
    const char* coded[] = {"", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy"};
    for (int i = 0; i < 7; ++i) {
        std::vector<uint8_t> b(plain[i], plain[i] + std::strlen(plain[i]));
        EXPECT_EQ(base64_encode(b), coded[i]);
        auto d = base64_decode(coded[i]);
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(*d, b);
    }
    // Each string breaks one rule: a length that is not a multiple of four, a single data
    // character before padding, data after padding, a character outside the alphabet, and padding
    // before the last group.
    for (const char* bad : {"Zg=", "Z===", "Zg=a", "Zm9v!A==", "Zg==Zg=="}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

TEST(EncodeJpeg, FourTwoZeroWithDefaultJfifHeader) {
    // Both sides are one more than a multiple of 16, the block size of 4:2:0 coding, so the header
    // must report the real size and not the padded one.
    const RgbImage img = test::photo_like(33, 17);
    auto jpeg = encode_jpeg(img, 85);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    const auto& b = *jpeg;
    // Stops the test before the fixed offsets below are read; the furthest byte touched is b[10].
    ASSERT_GT(b.size(), 20u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3], 0xE0);
    // Offset 6 follows the start marker, the APP0 marker and the segment length, two bytes each.
    // Comparing five bytes includes the zero that ends the identifier.
    EXPECT_EQ(std::memcmp(&b[6], "JFIF", 5), 0);
    tjhandle tj = tjInitDecompress();
    int w, h, ss, cs;
    ASSERT_EQ(tjDecompressHeader3(tj, b.data(), b.size(), &w, &h, &ss, &cs), 0);
    tjDestroy(tj);
    EXPECT_EQ(w, 33);
    EXPECT_EQ(h, 17);
    EXPECT_EQ(ss, TJSAMP_420);
}

TEST(EncodeJpegDataUrl, AlwaysJpegWhateverTheLayout) {
    DecodedImage grey;
    grey.width = 8;
    grey.height = 8;
    grey.layout = PixelLayout::Gray16;
    // Two bytes per sample, both 0x80, make every sample 0x8080 in either byte order.
    grey.data.assign(8 * 8 * 2, 0x80);
    auto url = encode_jpeg_data_url(grey);
    ASSERT_TRUE(url.ok()) << url.error();
    const std::string prefix = "data:image/jpeg;base64,";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(url->rfind(prefix, 0), 0u);
    auto bytes = base64_decode(url->substr(prefix.size()));
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);

    // Large enough that the destination buffer must grow past its first 128 KiB.
    RgbImage noise(600, 400);
    // The generator wraps modulo 2^32 and its top byte is used. Noise like this compresses badly,
    // which keeps the JPEG large.
    uint32_t r = 7;
    for (auto& v : noise.pixels) v = static_cast<uint8_t>((r = r * 1664525u + 1013904223u) >> 24);
    const DecodedImage big = to_decoded(noise);
    auto big_url = encode_jpeg_data_url(big);
    ASSERT_TRUE(big_url.ok());
    // Base64 turns 3 bytes into 4 characters, so 180000 characters stand for about 135000 bytes,
    // more than the 131072 of the first buffer.
    EXPECT_GT(big_url->size(), 180000u);
    auto back = base64_decode(big_url->substr(prefix.size()));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->back(), 0xD9);  // complete stream after the buffer moved
}

TEST(ResizeRgbImage, ZeroSidesGiveBlackImages) {
    const RgbImage src = test::photo_like(10, 10);
    struct Case {
        // Requested size, then expected size: a zero side is raised to 1 and the other side is
        // kept, so 0 x 50 gives 1 x 50.
        uint32_t w, h, ew, eh;
    } cases[] = {{0, 50, 1, 50}, {0, 0, 1, 1}, {7, 0, 7, 1}};
    for (const Case& c : cases) {
        const RgbImage out = resize_rgb_image(src, c.w, c.h);
        EXPECT_EQ(out.width, c.ew);
        EXPECT_EQ(out.height, c.eh);
        // The output must be all zero although the source is a picture; for 1 x 50 that is 150
        // bytes.
        EXPECT_EQ(out.pixels, std::vector<uint8_t>(size_t{c.ew} * c.eh * 3, 0));
    }
}

TEST(Resample, ConstantImagesStayConstantForEveryKernelAndScale) {
    const ResampleFilter filters[] = {ResampleFilter::Lanczos3, ResampleFilter::Triangle, ResampleFilter::Box};
    // Each row is source width and height, then target width and height. The rows cover shrinking,
    // enlarging, a single source pixel and resizes where just one axis changes.
    const uint32_t sizes[][4] = {{97, 61, 13, 7}, {13, 7, 97, 61},  {50, 50, 49, 51}, {1, 1, 9, 4},
                                 {300, 2, 1, 1},  {64, 64, 64, 20}, {3, 100, 77, 100}};
    // Values at and next to 0 and 255 are included because rounding drift or a missing clamp shows
    // there first.
    for (unsigned ch : {3u, 4u})
        for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}, uint8_t{255}})
            for (ResampleFilter f : filters)
                for (const auto& s : sizes) {
                    std::vector<uint8_t> src(size_t{s[0]} * s[1] * ch, v);
                    auto out = resample(src.data(), s[0], s[1], ch, s[2], s[3], f);
                    ASSERT_EQ(out.size(), size_t{s[2]} * s[3] * ch);
                    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), v))
                        << "ch " << ch << " v " << int(v) << " filter " << int(f) << " " << s[0] << "x" << s[1] << "->"
                        << s[2] << "x" << s[3];
                }
}

TEST(Resample, SamplesLandWhereTheGeometrySaysAndChannelsStayApart) {
    // A horizontal ramp shrunk by 4 keeps a ramp through the pixel centres; each channel on its own.
    const uint32_t w = 400, h = 8;
    for (unsigned ch : {3u, 4u}) {
        std::vector<uint8_t> src(size_t{w} * h * ch);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (unsigned c = 0; c < ch; ++c)
                    src[(size_t{y} * w + x) * ch + c] = static_cast<uint8_t>(c == 1   ? 255 - x * 255 / (w - 1)
                                                                             : c == 0 ? x * 255 / (w - 1)
                                                                                      : 77);
        for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Triangle, ResampleFilter::Box}) {
            auto out = resample(src.data(), w, h, ch, 100, 3, f);
            // The outer ten columns on each side are left out, since near a border the kernel
            // window is cut off and the ramp is no longer followed exactly.
            for (uint32_t x = 10; x < 90; ++x) {
                // Maps an output pixel centre to source coordinates. For x = 10 this is 41.5, the
                // middle of source pixels 40 to 43, and the expected red is 41.5 * 255 / 399,
                // about 26.5. The tolerance of 1.5 absorbs the truncation in the integer ramp and
                // the rounding of the result.
                const double centre = (x + 0.5) * 4 - 0.5;
                const uint8_t* p = &out[(size_t{1} * 100 + x) * ch];
                EXPECT_NEAR(p[0], centre * 255 / (w - 1), 1.5) << x;
                EXPECT_NEAR(p[1], 255 - centre * 255 / (w - 1), 1.5) << x;
                EXPECT_EQ(p[2], 77);
            }
        }
    }
}

TEST(Resample, SameSizeIsIdentityAndUpscaleKeepsEdgesSharpWithinReason) {
    const RgbImage src = test::photo_like(31, 17);
    EXPECT_EQ(resample(src, 31, 17, ResampleFilter::Lanczos3).pixels, src.pixels);
    // Lanczos weights at integer offsets are exactly 0 or 1: a 1:1 axis inside a 2-axis resize
    // is an identity too.
    const RgbImage up = resample(src, 31, 34, ResampleFilter::Lanczos3);
    // The width stays 31 both ways, so the remaining difference comes from doubling the height to
    // 34 and halving it again.
    const RgbImage back = resample(up, 31, 17, ResampleFilter::Lanczos3);
    int worst = 0;
    for (size_t i = 0; i < src.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(src.pixels[i]) - back.pixels[i]));
    EXPECT_LE(worst, 12);
}

TEST(FitWithin, RoundsHalfAwayAndNeverEnlarges) {
    struct Case {
        // Source size, limit, expected size. 1999 / 3 is 666.33 and gives 666, while 2000 / 3 is
        // 666.67 and gives 667. For 1000 x 1 the short side would round to 0 and is held at 1.
        uint32_t w, h, n, ew, eh;
    } cases[] = {{4000, 3000, 1000, 1000, 750}, {3000, 1999, 1000, 1000, 666}, {3000, 2000, 1000, 1000, 667},
                 {1000, 1, 200, 200, 1},        {1, 1000, 200, 1, 200},        {1000, 1000, 1000, 1000, 1000}};
    for (const Case& c : cases) {
        DecodedImage img;
        img.width = c.w;
        img.height = c.h;
        img.layout = PixelLayout::Rgba8;
        img.data.assign(size_t{c.w} * c.h * 4, 200);
        const DecodedImage out = fit_within(img, c.n);
        EXPECT_EQ(out.width, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(out.height, c.eh) << c.w << "x" << c.h;
        // Only the 1000 x 1000 case, exactly at its limit, takes this branch; a resized image
        // loses its alpha channel instead.
        if (c.w <= c.n && c.h <= c.n) {
            EXPECT_EQ(out.layout, PixelLayout::Rgba8);  // untouched copy
            EXPECT_EQ(out.data, img.data);
        } else {
            EXPECT_EQ(out.layout, PixelLayout::Rgb8);
            // Alpha was 200 as well, so colours must pass through unweighted; multiplying by alpha
            // would give about 157.
            EXPECT_EQ(out.data, std::vector<uint8_t>(out.data.size(), 200));
        }
    }
}

namespace {

// Separable reference from the same weights, one axis at a time in either order, each pass
// rounded and clamped to 8 bits as the resampler does; checks where every sample lands (band
// turning, edges, odd sizes).
std::vector<uint8_t> one_axis(const std::vector<uint8_t>& src, uint32_t w, uint32_t h, unsigned ch, uint32_t n,
                              bool horizontal, ResampleFilter f) {
    // For output position i the weights are the aw.taps entries from i * aw.taps, applied to
    // source samples from aw.start[i] on.
    const auto aw = detail::axis_weights(horizontal ? w : h, n, f);
    const uint32_t ow = horizontal ? n : w, oh = horizontal ? h : n;
    std::vector<uint8_t> out(size_t{ow} * oh * ch);
    for (uint32_t y = 0; y < oh; ++y)
        for (uint32_t x = 0; x < ow; ++x)
            for (unsigned c = 0; c < ch; ++c) {
                const uint32_t i = horizontal ? x : y;
                // Weights are fixed point with 14 fractional bits, and 8192 is one half in that
                // scale, so the later shift rounds to nearest: a sum of 24576 (1.5) becomes 32768
                // and yields 2.
                long s = 8192;
                for (uint32_t k = 0; k < aw.taps; ++k) {
                    // There is no bounds check here: start plus taps must stay within the source
                    // axis, also at the borders.
                    const uint32_t sx = horizontal ? aw.start[i] + k : x, sy = horizontal ? y : aw.start[i] + k;
                    s += long{aw.w[size_t{i} * aw.taps + k]} * src[(size_t{sy} * w + sx) * ch + c];
                }
                // Lanczos has negative weights, so a sum can fall below 0 or pass 255 and must be
                // clamped before the narrowing cast.
                out[(size_t{y} * ow + x) * ch + c] = static_cast<uint8_t>(std::clamp(s >> 14, 0L, 255L));
            }
    return out;
}

// The two orders can differ in the last bit because the first pass is already rounded to 8 bits,
// so both are offered as valid answers. The second pass must be given the intermediate size: dw x
// sh after a horizontal pass, sw x dh after a vertical one.
std::vector<uint8_t> reference_resample(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, unsigned ch,
                                        uint32_t dw, uint32_t dh, ResampleFilter f, bool h_first) {
    if (h_first) return one_axis(one_axis(src, sw, sh, ch, dw, true, f), dw, sh, ch, dh, false, f);
    return one_axis(one_axis(src, sw, sh, ch, dh, false, f), sw, dh, ch, dw, true, f);
}

}  // namespace

TEST(Resample, MatchesTheSeparableReferenceOnBothKernelSets) {
    struct Case {
        uint32_t sw, sh, dw, dh;
    } cases[] = {{61, 37, 23, 50},  {5, 40, 17, 3},    {1, 9, 4, 9}, {40, 1, 7, 1},     {33, 33, 33, 17},
                 {100, 20, 99, 20}, {17, 70, 130, 71}, {2, 2, 1, 1}, {250, 18, 31, 250}};
    // The seed runs on across all cases, so each gets different noise but every run sees the same
    // sequence.
    uint32_t seed = 5;
    for (unsigned ch : {3u, 4u})
        for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Triangle, ResampleFilter::Box})
            for (const Case& c : cases) {
                std::vector<uint8_t> src(size_t{c.sw} * c.sh * ch);
                for (auto& v : src) v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
                const auto want_h = reference_resample(src, c.sw, c.sh, ch, c.dw, c.dh, f, true);
                const auto want_v = reference_resample(src, c.sw, c.sh, ch, c.dw, c.dh, f, false);
                detail::force_baseline_kernels(false);
                const auto fast = resample(src.data(), c.sw, c.sh, ch, c.dw, c.dh, f);
                detail::force_baseline_kernels(true);
                const auto base = resample(src.data(), c.sw, c.sh, ch, c.dw, c.dh, f);
                // The kernel choice outlives the call, so it is reset before the assertion, which
                // leaves the test on failure and would otherwise pass the forced setting on to
                // later tests.
                detail::force_baseline_kernels(false);
                ASSERT_EQ(fast, base) << "kernel sets differ " << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh;
                // The same integer arithmetic in one of the two orders: exactly equal.
                EXPECT_TRUE(fast == want_h || fast == want_v)
                    << "ch " << ch << " filter " << int(f) << " " << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh;
            }
}
