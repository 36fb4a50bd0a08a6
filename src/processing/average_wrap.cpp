/*
 * Surrounds a picture with a border in flat colours taken from the picture's own edges. The
 * copying entry point builds the larger frame and hands a view of it to the in-place one, which
 * averages four edge bands of the inner picture and then fills eight border rectangles. The
 * averaging runs in parallel over rows.
 */
#include "processing/average_wrap.hpp"

#include <array>

#include <tbb/blocked_range.h>
#include <tbb/parallel_reduce.h>

#include "processing/fill_rect.hpp"
#include "processing/wrap_common.hpp"

namespace vrl::processing {

namespace {

using Rgb = std::array<uint8_t, 3>;
using Sums = std::array<uint64_t, 3>;

// Per-channel mean of the rectangle, sums in 64 bits (exact, so in any order), truncating division.
Rgb band_mean(const image::RgbView& img, uint32_t x0, uint32_t y0, uint32_t bw, uint32_t bh) {
    // Widened before the multiplication, so a large band cannot wrap at 32 bits.
    const uint64_t count = uint64_t{bw} * bh;
    if (count == 0) return {128, 128, 128};
    const Sums s = tbb::parallel_reduce(
        tbb::blocked_range<uint32_t>(y0, y0 + bh, 64), Sums{0, 0, 0},
        [&](const tbb::blocked_range<uint32_t>& r, Sums acc) {
            for (uint32_t y = r.begin(); y != r.end(); ++y) {
                // Fetched anew for each row, because the band can be narrower than the row it lies
                // in.
                const uint8_t* p = img.at(x0, y);
                for (uint32_t x = 0; x < bw; ++x, p += 3) {
                    acc[0] += p[0];
                    acc[1] += p[1];
                    acc[2] += p[2];
                }
            }
            return acc;
        },
        [](Sums a, const Sums& b) { return Sums{a[0] + b[0], a[1] + b[1], a[2] + b[2]}; });
    return {static_cast<uint8_t>(s[0] / count), static_cast<uint8_t>(s[1] / count), static_cast<uint8_t>(s[2] / count)};
}

}  // namespace

void average_wrap_in_place(const image::RgbView& out, uint32_t k) {
    const image::RgbView img = detail::picture_of(out, k);
    const uint32_t w = img.width, h = img.height;
    // The band is a tenth of the width, but at least 1 pixel and at most k: w = 1000 and k = 50
    // give min(100, 50) = 50.
    const uint32_t b = std::min(std::max(1u, w / 10), k);
    // Bands are clipped to the picture; an empty picture has empty bands (grey).
    const uint32_t bx = std::min(b, w), by = std::min(b, h);
    const Rgb l = band_mean(img, 0, 0, bx, h);
    const Rgb r = band_mean(img, w - bx, 0, bx, h);
    const Rgb t = band_mean(img, 0, 0, w, by);
    const Rgb bo = band_mean(img, 0, h - by, w, by);
    Rgb m;
    // Summed as unsigned, since four bytes can exceed 255: 10, 20, 30 and 41 give 101 / 4 = 25.
    for (int c = 0; c < 3; ++c) m[c] = static_cast<uint8_t>((unsigned{l[c]} + r[c] + t[c] + bo[c]) / 4);

    // Signed 64-bit, so that W - k and H - k cannot wrap around as unsigned values would.
    const int64_t W = out.width, H = out.height;
    // Corners take the mean of the four bands, the sides their own band's.
    fill_rect(out, 0, 0, k, k, m);
    fill_rect(out, W - k, 0, W, k, m);
    fill_rect(out, 0, H - k, k, H, m);
    fill_rect(out, W - k, H - k, W, H, m);
    // The sides run from k to H - k or W - k and so leave the corner squares alone.
    fill_rect(out, 0, k, k, H - k, l);
    fill_rect(out, W - k, k, W, H - k, r);
    fill_rect(out, k, 0, W - k, k, t);
    fill_rect(out, k, H - k, W - k, H, bo);
}

image::RgbImage average_wrap(const image::RgbImage& img, uint32_t wrap_px) {
    if (wrap_px == 0) return img;
    // The same k must go to framed and to the drawing, or the border would not match the frame.
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    average_wrap_in_place(image::view_of(out), k);
    return out;
}

}  // namespace vrl::processing
