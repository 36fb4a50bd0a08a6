#include "image/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vrl::image {

namespace detail {

namespace {

constexpr double kPi = 3.14159265358979323846;

double sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double kernel(ResampleFilter f, double x) {
    switch (f) {
        case ResampleFilter::Lanczos3:
            if (x > -3.0 && x < 3.0) return sinc(x) * sinc(x / 3.0);
            return 0.0;
        case ResampleFilter::Triangle:
            x = std::fabs(x);
            return x < 1.0 ? 1.0 - x : 0.0;
        case ResampleFilter::Box:
            return x > -0.5 && x <= 0.5 ? 1.0 : 0.0;
    }
    return 0.0;
}

double support_of(ResampleFilter f) {
    switch (f) {
        case ResampleFilter::Lanczos3: return 3.0;
        case ResampleFilter::Triangle: return 1.0;
        case ResampleFilter::Box: return 0.5;
    }
    return 1.0;
}

}  // namespace

AxisWeights axis_weights(uint32_t in, uint32_t out, ResampleFilter filter) {
    const double scale = static_cast<double>(in) / out;
    const double fscale = std::max(scale, 1.0);  // widen the kernel when shrinking
    const double support = support_of(filter) * fscale;

    // Window of each output coordinate, clamped to the input.
    std::vector<uint32_t> lo(out), hi(out);
    uint32_t taps = 1;
    for (uint32_t i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        const double a = std::floor(center - support + 0.5), b = std::floor(center + support + 0.5);
        lo[i] = static_cast<uint32_t>(std::clamp(a, 0.0, static_cast<double>(in - 1)));
        hi[i] = static_cast<uint32_t>(std::clamp(b, static_cast<double>(lo[i] + 1), static_cast<double>(in)));
        taps = std::max(taps, hi[i] - lo[i]);
    }

    AxisWeights aw;
    aw.taps = taps;
    aw.start.resize(out);
    aw.w.assign(static_cast<size_t>(out) * taps, 0);
    std::vector<double> f(taps);
    constexpr int one = 1 << kWeightBits;
    for (uint32_t i = 0; i < out; ++i) {
        const double center = (i + 0.5) * scale;
        const uint32_t n = hi[i] - lo[i];
        // Every row of weights has the same length: shift the window left at the far edge.
        const uint32_t start = std::min(lo[i], in - taps);
        const uint32_t off = lo[i] - start;
        double sum = 0.0;
        for (uint32_t k = 0; k < n; ++k) {
            f[k] = kernel(filter, (lo[i] + k - center + 0.5) / fscale);
            sum += f[k];
        }
        int16_t* w = &aw.w[static_cast<size_t>(i) * taps];
        if (sum == 0.0) {
            // Only possible for a degenerate window: take the nearest input sample.
            const uint32_t nearest = std::clamp(static_cast<uint32_t>(center), start, start + taps - 1);
            w[nearest - start] = one;
        } else {
            int total = 0, big = 0;
            for (uint32_t k = 0; k < n; ++k) {
                const int q = static_cast<int>(std::lround(f[k] / sum * one));
                w[off + k] = static_cast<int16_t>(std::clamp(q, -32768, 32767));
                total += w[off + k];
                if (std::abs(w[off + k]) > std::abs(w[off + big])) big = static_cast<int>(k);
            }
            // The rounded weights sum to exactly one: a flat image stays flat.
            w[off + big] = static_cast<int16_t>(w[off + big] + (one - total));
        }
        aw.start[i] = start;
    }
    return aw;
}

}  // namespace detail

namespace {

using detail::AxisWeights;
using detail::kWeightBits;
constexpr int32_t kHalf = 1 << (kWeightBits - 1);

inline uint8_t clamp8(int32_t acc) {
    const int32_t v = acc >> kWeightBits;
    return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Horizontal pass over one row. `in` is the source row padded by at least one pixel so that
// 3-channel pixels can be read as four lanes.
template <int C>
inline void h_row(const uint8_t* __restrict in, uint8_t* __restrict out, uint32_t dw, const AxisWeights& aw) {
    const uint32_t taps = aw.taps;
    const int16_t* __restrict wt = aw.w.data();
    const uint32_t* __restrict st = aw.start.data();
    for (uint32_t x = 0; x < dw; ++x) {
        const uint8_t* p = in + static_cast<size_t>(st[x]) * C;
        const int16_t* w = wt + static_cast<size_t>(x) * taps;
        int32_t acc[4] = {kHalf, kHalf, kHalf, kHalf};
        for (uint32_t k = 0; k < taps; ++k) {
            const int32_t wk = w[k];
            for (int c = 0; c < 4; ++c) acc[c] += wk * static_cast<int32_t>(p[k * C + c]);
        }
        for (int c = 0; c < C; ++c) out[static_cast<size_t>(x) * C + c] = clamp8(acc[c]);
    }
}

// Vertical pass for one output row: a weighted sum of `taps` whole input rows, in chunks that
// keep the accumulators in L1.
inline void v_row(const uint8_t* in, size_t stride, uint8_t* __restrict out, const int16_t* w, uint32_t taps,
                  uint32_t first) {
    constexpr size_t kChunk = 2048;
    alignas(64) int32_t acc[kChunk];
    for (size_t x0 = 0; x0 < stride; x0 += kChunk) {
        const size_t n = std::min(kChunk, stride - x0);
        for (size_t i = 0; i < n; ++i) acc[i] = kHalf;
        for (uint32_t k = 0; k < taps; ++k) {
            const uint8_t* __restrict r = in + (first + k) * stride + x0;
            const int32_t wk = w[k];
            if (wk == 0) continue;
            for (size_t i = 0; i < n; ++i) acc[i] += wk * static_cast<int32_t>(r[i]);
        }
        for (size_t i = 0; i < n; ++i) out[x0 + i] = clamp8(acc[i]);
    }
}

// Versions for AVX2 machines chosen at load time; the default one is plain x86-64 (SSE2).
#define VRL_CLONES __attribute__((target_clones("avx2", "default")))

VRL_CLONES void h_rows3(const uint8_t* src, size_t sstride, uint8_t* dst, size_t dstride, uint32_t y0, uint32_t y1,
                        uint32_t dw, const AxisWeights& aw, uint8_t* pad) {
    for (uint32_t y = y0; y < y1; ++y) {
        std::memcpy(pad, src + y * sstride, sstride);
        h_row<3>(pad, dst + y * dstride, dw, aw);
    }
}

VRL_CLONES void h_rows4(const uint8_t* src, size_t sstride, uint8_t* dst, size_t dstride, uint32_t y0, uint32_t y1,
                        uint32_t dw, const AxisWeights& aw) {
    for (uint32_t y = y0; y < y1; ++y) h_row<4>(src + y * sstride, dst + y * dstride, dw, aw);
}

VRL_CLONES void v_rows(const uint8_t* src, size_t stride, uint8_t* dst, uint32_t y0, uint32_t y1,
                       const AxisWeights& aw) {
    for (uint32_t y = y0; y < y1; ++y)
        v_row(src, stride, dst + y * stride, aw.w.data() + static_cast<size_t>(y) * aw.taps, aw.taps, aw.start[y]);
}

void h_pass(const uint8_t* src, uint32_t sw, uint32_t h, unsigned ch, uint8_t* dst, uint32_t dw,
            const AxisWeights& aw) {
    const size_t sstride = static_cast<size_t>(sw) * ch, dstride = static_cast<size_t>(dw) * ch;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, h, 8), [&](const tbb::blocked_range<uint32_t>& r) {
        if (ch == 3) {
            std::vector<uint8_t> pad(sstride + 16, 0);
            h_rows3(src, sstride, dst, dstride, r.begin(), r.end(), dw, aw, pad.data());
        } else {
            h_rows4(src, sstride, dst, dstride, r.begin(), r.end(), dw, aw);
        }
    });
}

void v_pass(const uint8_t* src, size_t stride, uint8_t* dst, uint32_t dh, const AxisWeights& aw) {
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, 8), [&](const tbb::blocked_range<uint32_t>& r) {
        v_rows(src, stride, dst, r.begin(), r.end(), aw);
    });
}

}  // namespace

std::vector<uint8_t> resample(const uint8_t* src, uint32_t sw, uint32_t sh, unsigned ch, uint32_t dw, uint32_t dh,
                              ResampleFilter filter) {
    const size_t out_bytes = static_cast<size_t>(dw) * dh * ch;
    if (sw == dw && sh == dh) return std::vector<uint8_t>(src, src + out_bytes);
    const AxisWeights wx = detail::axis_weights(sw, dw, filter);
    const AxisWeights wy = detail::axis_weights(sh, dh, filter);
    std::vector<uint8_t> out(out_bytes);
    const bool do_h = sw != dw, do_v = sh != dh;
    if (do_h && !do_v) {
        h_pass(src, sw, sh, ch, out.data(), dw, wx);
    } else if (do_v && !do_h) {
        v_pass(src, static_cast<size_t>(sw) * ch, out.data(), dh, wy);
    } else {
        // Both axes: run the cheaper order (fewer multiply-adds) first.
        const double h_first = double(sh) * dw * wx.taps + double(dh) * dw * wy.taps;
        const double v_first = double(dh) * sw * wy.taps + double(dh) * dw * wx.taps;
        if (h_first <= v_first) {
            std::vector<uint8_t> mid(static_cast<size_t>(dw) * sh * ch);
            h_pass(src, sw, sh, ch, mid.data(), dw, wx);
            v_pass(mid.data(), static_cast<size_t>(dw) * ch, out.data(), dh, wy);
        } else {
            std::vector<uint8_t> mid(static_cast<size_t>(sw) * dh * ch);
            v_pass(src, static_cast<size_t>(sw) * ch, mid.data(), dh, wy);
            h_pass(mid.data(), sw, dh, ch, out.data(), dw, wx);
        }
    }
    return out;
}

RgbImage resample(const RgbImage& src, uint32_t dw, uint32_t dh, ResampleFilter filter) {
    RgbImage out;
    out.width = dw;
    out.height = dh;
    out.pixels = resample(src.pixels.data(), src.width, src.height, 3, dw, dh, filter);
    return out;
}

}  // namespace vrl::image
