/*
 * Converts decoded images to 8-bit RGBA, resamples any window of a scaled image, and turns images
 * by 180 degrees. Resizing uses a separable Lanczos filter: weights are prepared per axis, one
 * axis is filtered into a float intermediate and the other produces the output. Colours are
 * premultiplied by alpha before filtering and divided again when stored, so both passes must work
 * on premultiplied values. Only the source rows and columns that the window's weights touch are
 * read.
 */
#include "processing/rgba.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "image/decoders.hpp"

namespace vrl::processing {
namespace {

uint8_t to8(uint8_t v) { return v; }
// Scales with rounding: 65535 gives 255 and 32768 gives 128. The product stays well within 32
// bits.
uint8_t to8(uint16_t v) { return static_cast<uint8_t>((uint32_t{v} * 255 + 32767) / 65535); }
uint8_t to8(float v) {
    // Negated so that NaN becomes 0 along with negative values. From 1.0 upwards the result is
    // 255, and 0.5 gives 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Reads ch interleaved samples of type T per pixel. When alpha is set it is the last sample;
// otherwise the pixel is opaque.
template <class T>
void convert(const image::DecodedImage& img, RgbaImage& out, unsigned ch, bool alpha) {
    const size_t n = static_cast<size_t>(img.width) * img.height;
    const size_t need = n * ch * sizeof(T);
    if (img.data.size() < need) return;  // short buffer: leave it transparent
    for (size_t i = 0; i < n; ++i) {
        T s[4];
        // Copied bytewise because the data need not be aligned for T.
        std::memcpy(s, img.data.data() + i * ch * sizeof(T), ch * sizeof(T));
        uint8_t* d = out.pixels.data() + i * 4;
        // One or two channels mean grey, with or without alpha, so the first sample fills all
        // three colours.
        if (ch <= 2) {
            d[0] = d[1] = d[2] = to8(s[0]);
        } else {
            d[0] = to8(s[0]);
            d[1] = to8(s[1]);
            d[2] = to8(s[2]);
        }
        d[3] = alpha ? to8(s[ch - 1]) : 255;
    }
}

double lanczos3(double x) {
    x = std::fabs(x);
    // The limit at zero is 1; without this test the formula would divide 0 by 0.
    if (x < 1e-9) return 1.0;
    if (x >= 3.0) return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Filter taps of the output coordinates [first, first + count) of a resize from `in` to `out`.
struct Taps {
    std::vector<uint32_t> start;
    std::vector<uint32_t> len;
    std::vector<float> w;
    // Weights of output k start at k * stride, and len[k] of them are valid.
    size_t stride = 0;
    // The intermediate image is sized by this range and indexed relative to lo.
    uint32_t lo = UINT32_MAX, hi = 0;  // source range the taps touch

    Taps(uint32_t in, uint32_t out, uint32_t first, uint32_t count) {
        const double scale = static_cast<double>(in) / out;
        // Shrinking widens the kernel so that every source pixel contributes; enlarging keeps it
        // at its natural width. From 400 to 100, scale is 4, support 12 and stride 26.
        const double fs = std::max(scale, 1.0);
        const double support = 3.0 * fs;
        stride = static_cast<size_t>(std::ceil(2.0 * support)) + 2;
        start.resize(count);
        len.resize(count);
        w.assign(stride * count, 0.0f);
        std::vector<double> tmp(stride);
        for (uint32_t k = 0; k < count; ++k) {
            // Maps the centre of the output pixel into the source. In that example output 0 has
            // centre 2.0 and range -10 to 14, clipped to 0 to 14.
            const double center = (static_cast<double>(first) + k + 0.5) * scale;
            auto a = static_cast<int64_t>(std::floor(center - support));
            auto b = static_cast<int64_t>(std::ceil(center + support));
            a = std::clamp<int64_t>(a, 0, in - 1);
            // Leaves at least one tap and never passes the source's end. The source must not be
            // empty, which the resize checks before building taps.
            b = std::clamp<int64_t>(b, a + 1, in);
            b = std::min<int64_t>(b, a + static_cast<int64_t>(stride));
            double sum = 0.0;
            for (int64_t i = a; i < b; ++i) {
                tmp[static_cast<size_t>(i - a)] = lanczos3((static_cast<double>(i) + 0.5 - center) / fs);
                sum += tmp[static_cast<size_t>(i - a)];
            }
            if (std::fabs(sum) < 1e-12) {  // nothing under the kernel: take the nearest pixel
                std::fill(tmp.begin(), tmp.end(), 0.0);
                a = std::clamp<int64_t>(static_cast<int64_t>(center), 0, in - 1);
                b = a + 1;
                tmp[0] = sum = 1.0;
            }
            start[k] = static_cast<uint32_t>(a);
            len[k] = static_cast<uint32_t>(b - a);
            // Dividing by the sum makes the weights add up to 1, so flat areas keep their value
            // even where the kernel is cut off at an edge.
            for (int64_t i = a; i < b; ++i)
                w[k * stride + static_cast<size_t>(i - a)] = static_cast<float>(tmp[static_cast<size_t>(i - a)] / sum);
            lo = std::min(lo, static_cast<uint32_t>(a));
            hi = std::max(hi, static_cast<uint32_t>(b));
        }
    }
};

// Weighting colour by alpha keeps the hidden colour of transparent pixels from bleeding into
// edges. Alpha itself stays on the 0 to 255 scale.
inline void premultiply(const uint8_t* s, float* d) {
    const float a = s[3] / 255.0f;
    d[0] = s[0] * a;
    d[1] = s[1] * a;
    d[2] = s[2] * a;
    d[3] = s[3];
}

// Undoes the premultiplication: colour 100 at alpha 127.5 becomes 200. Below half a step of alpha
// the pixel is cleared, which also avoids dividing by almost zero. Clamping is needed because the
// filter's negative lobes can overshoot.
void store(const float* p, uint8_t* d) {
    const float a = std::clamp(p[3], 0.0f, 255.0f);
    if (a < 0.5f) {
        d[0] = d[1] = d[2] = d[3] = 0;
        return;
    }
    const float un = 255.0f / a;
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(std::lround(std::clamp(p[c] * un, 0.0f, 255.0f)));
    d[3] = static_cast<uint8_t>(std::lround(a));
}

}  // namespace

RgbaImage to_rgba8(const image::DecodedImage& img) {
    RgbaImage out(img.width, img.height);
    using L = image::PixelLayout;
    switch (img.layout) {
        case L::Gray8: convert<uint8_t>(img, out, 1, false); break;
        case L::GrayAlpha8: convert<uint8_t>(img, out, 2, true); break;
        case L::Rgb8: convert<uint8_t>(img, out, 3, false); break;
        case L::Rgba8: convert<uint8_t>(img, out, 4, true); break;
        case L::Gray16: convert<uint16_t>(img, out, 1, false); break;
        case L::GrayAlpha16: convert<uint16_t>(img, out, 2, true); break;
        case L::Rgb16: convert<uint16_t>(img, out, 3, false); break;
        case L::Rgba16: convert<uint16_t>(img, out, 4, true); break;
        case L::Rgb32F: convert<float>(img, out, 3, false); break;
        case L::Rgba32F: convert<float>(img, out, 4, true); break;
    }
    return out;
}

model::Result<RgbaImage> decode_png_rgba(std::span<const uint8_t> png) {
    auto decoded = image::detail::decode_png(png.data(), png.size());
    if (!decoded) return std::move(decoded).take_error();
    return to_rgba8(*decoded);
}

RgbaImage resize_rgba_window(const RgbaImage& src, uint32_t out_w, uint32_t out_h, uint32_t wx, uint32_t wy,
                             uint32_t ww, uint32_t wh) {
    // The origin is clamped before the size; otherwise out_w - wx could wrap around.
    wx = std::min(wx, out_w);
    wy = std::min(wy, out_h);
    ww = std::min(ww, out_w - wx);
    wh = std::min(wh, out_h - wy);
    RgbaImage out(ww, wh);
    if (ww == 0 || wh == 0 || src.width == 0 || src.height == 0) return out;
    // At unchanged size the window is copied byte for byte, without filtering.
    if (out_w == src.width && out_h == src.height) {
        for (uint32_t y = 0; y < wh; ++y) std::memcpy(out.at(0, y), src.at(wx, wy + y), static_cast<size_t>(ww) * 4);
        return out;
    }
    const Taps tx(src.width, out_w, wx, ww), ty(src.height, out_h, wy, wh);
    // Run the pass first that leaves the smaller intermediate.
    const double h_first = static_cast<double>(ww) * (ty.hi - ty.lo);
    const double v_first = static_cast<double>(tx.hi - tx.lo) * wh;
    float acc[4];
    if (h_first <= v_first) {
        const uint32_t rows = ty.hi - ty.lo, cols = tx.hi - tx.lo;
        // Starts at zero because the weighted samples are added up in place. Row 0 stands for
        // source row ty.lo.
        std::vector<float> mid(static_cast<size_t>(ww) * rows * 4, 0.0f);
        // Each source row premultiplied once; the taps of neighbouring outputs overlap.
        std::vector<float> row(static_cast<size_t>(cols) * 4);
        for (uint32_t r = 0; r < rows; ++r) {
            const uint8_t* s = src.at(tx.lo, ty.lo + r);
            for (uint32_t x = 0; x < cols; ++x)
                premultiply(s + static_cast<size_t>(x) * 4, row.data() + static_cast<size_t>(x) * 4);
            for (uint32_t i = 0; i < ww; ++i) {
                float* d = mid.data() + (static_cast<size_t>(r) * ww + i) * 4;
                const float* wt = tx.w.data() + i * tx.stride;
                const float* p = row.data() + static_cast<size_t>(tx.start[i] - tx.lo) * 4;
                for (uint32_t k = 0; k < tx.len[i]; ++k, p += 4)
                    for (int c = 0; c < 4; ++c) d[c] += wt[k] * p[c];
            }
        }
        for (uint32_t j = 0; j < wh; ++j)
            for (uint32_t i = 0; i < ww; ++i) {
                std::fill(acc, acc + 4, 0.0f);
                const float* wt = ty.w.data() + j * ty.stride;
                for (uint32_t k = 0; k < ty.len[j]; ++k) {
                    // Steps down one column of the intermediate, shifting the source row by ty.lo.
                    const float* s = mid.data() + (static_cast<size_t>(ty.start[j] - ty.lo + k) * ww + i) * 4;
                    for (int c = 0; c < 4; ++c) acc[c] += wt[k] * s[c];
                }
                // The only rounding to 8 bits; the intermediate keeps full float precision.
                store(acc, out.at(i, j));
            }
    } else {
        const uint32_t cols = tx.hi - tx.lo;
        std::vector<float> mid(static_cast<size_t>(cols) * wh * 4, 0.0f);
        float p[4];
        for (uint32_t j = 0; j < wh; ++j) {
            const float* wt = ty.w.data() + j * ty.stride;
            // Vertical pass first: whole source rows are weighted and added into one output row,
            // so memory is read in order.
            float* row = mid.data() + static_cast<size_t>(j) * cols * 4;
            for (uint32_t k = 0; k < ty.len[j]; ++k) {
                const uint8_t* s = src.at(tx.lo, ty.start[j] + k);
                float* d = row;
                for (uint32_t x = 0; x < cols; ++x, s += 4, d += 4) {
                    premultiply(s, p);
                    for (int c = 0; c < 4; ++c) d[c] += wt[k] * p[c];
                }
            }
        }
        for (uint32_t j = 0; j < wh; ++j)
            for (uint32_t i = 0; i < ww; ++i) {
                std::fill(acc, acc + 4, 0.0f);
                const float* wt = tx.w.data() + i * tx.stride;
                // Column 0 of the intermediate is source column tx.lo, hence the subtraction.
                const float* s = mid.data() + (static_cast<size_t>(j) * cols + (tx.start[i] - tx.lo)) * 4;
                for (uint32_t k = 0; k < tx.len[i]; ++k, s += 4)
                    for (int c = 0; c < 4; ++c) acc[c] += wt[k] * s[c];
                store(acc, out.at(i, j));
            }
    }
    return out;
}

RgbaImage rotate_180(const RgbaImage& img) {
    RgbaImage out(img.width, img.height);
    const size_t n = static_cast<size_t>(img.width) * img.height;
    // Reversing the pixel order reverses rows and columns together: in a 3 x 2 image pixel 0 at
    // (0, 0) moves to index 5, at (2, 1).
    for (size_t i = 0; i < n; ++i) std::memcpy(&out.pixels[(n - 1 - i) * 4], &img.pixels[i * 4], 4);
    return out;
}

}  // namespace vrl::processing
