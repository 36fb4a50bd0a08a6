#include "image/resample.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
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

// Horizontal weights laid out for the kernel below: taps rounded up to a multiple of 4 and each
// weight repeated for the 4 lanes (R, G, B, A/X) of a pixel, so that 16 products at a time are
// independent lanes that the compiler turns into vector multiply-adds.
struct HWeights {
    uint32_t taps4 = 0;
    std::vector<uint32_t> start;
    std::vector<int16_t> w;  // out * taps4 * 4
};

HWeights expand(const AxisWeights& aw) {
    HWeights h;
    h.taps4 = (aw.taps + 3) / 4 * 4;
    h.start = aw.start;
    const size_t out = aw.start.size();
    h.w.assign(out * h.taps4 * 4, 0);
    for (size_t x = 0; x < out; ++x)
        for (uint32_t k = 0; k < aw.taps; ++k)
            for (int c = 0; c < 4; ++c) h.w[(x * h.taps4 + k) * 4 + c] = aw.w[x * aw.taps + k];
    return h;
}

// One row with 4 bytes a pixel. `in` is padded so that taps4 pixels can be read from any start.
inline void h_row(const uint8_t* __restrict in, uint8_t* __restrict out, uint32_t dw, unsigned out_ch,
                  const HWeights& hw) {
    const uint32_t blocks = hw.taps4 / 4;
    const int16_t* __restrict wt = hw.w.data();
    const uint32_t* __restrict st = hw.start.data();
    for (uint32_t x = 0; x < dw; ++x) {
        const uint8_t* __restrict p = in + static_cast<size_t>(st[x]) * 4;
        const int16_t* __restrict w = wt + static_cast<size_t>(x) * hw.taps4 * 4;
        int32_t acc[16] = {};
        for (uint32_t b = 0; b < blocks; ++b)
            for (int j = 0; j < 16; ++j)
                acc[j] += static_cast<int32_t>(w[b * 16 + j]) * static_cast<int32_t>(static_cast<int16_t>(p[b * 16 + j]));
        for (unsigned c = 0; c < out_ch; ++c)
            out[static_cast<size_t>(x) * out_ch + c] = clamp8(acc[c] + acc[4 + c] + acc[8 + c] + acc[12 + c] + kHalf);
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
            const int16_t wk = w[k];
            if (wk == 0) continue;
            for (size_t i = 0; i < n; ++i)
                acc[i] += static_cast<int32_t>(wk) * static_cast<int32_t>(static_cast<int16_t>(r[i]));
        }
        for (size_t i = 0; i < n; ++i) out[x0 + i] = clamp8(acc[i]);
    }
}

// Versions for AVX2 machines chosen at load time; the default one is plain x86-64 (SSE2).
#define VRL_CLONES __attribute__((target_clones("avx2", "default")))

// Rows y0..y1: each source row is copied into `pad` as 4 bytes a pixel, then filtered.
VRL_CLONES void h_rows(const uint8_t* src, uint32_t sw, unsigned ch, uint8_t* dst, uint32_t dw, uint32_t y0,
                       uint32_t y1, const HWeights& hw, uint8_t* __restrict pad) {
    const size_t sstride = static_cast<size_t>(sw) * ch, dstride = static_cast<size_t>(dw) * ch;
    for (uint32_t y = y0; y < y1; ++y) {
        const uint8_t* __restrict row = src + y * sstride;
        if (ch == 4) {
            std::memcpy(pad, row, sstride);
        } else {
            for (uint32_t x = 0; x < sw; ++x) {
                pad[4 * x] = row[3 * x];
                pad[4 * x + 1] = row[3 * x + 1];
                pad[4 * x + 2] = row[3 * x + 2];
                pad[4 * x + 3] = 0;
            }
        }
        h_row(pad, dst + y * dstride, dw, ch, hw);
    }
}

VRL_CLONES void v_row_into(const uint8_t* src, size_t stride, uint8_t* dst, const int16_t* w, uint32_t taps,
                           uint32_t first) {
    v_row(src, stride, dst, w, taps, first);
}

// Output row y of a vertical pass written to dst (one row).
inline void v_rows_one(const uint8_t* src, size_t stride, uint8_t* dst, const AxisWeights& aw, uint32_t y) {
    v_row_into(src, stride, dst, aw.w.data() + static_cast<size_t>(y) * aw.taps, aw.taps, aw.start[y]);
}

VRL_CLONES void v_rows(const uint8_t* src, size_t stride, uint8_t* dst, uint32_t y0, uint32_t y1,
                       const AxisWeights& aw) {
    for (uint32_t y = y0; y < y1; ++y)
        v_row(src, stride, dst + y * stride, aw.w.data() + static_cast<size_t>(y) * aw.taps, aw.taps, aw.start[y]);
}

// Per-thread scratch, kept across bands so that large buffers are not mapped and faulted anew.
struct Scratch {
    std::vector<uint8_t> pad;   // one source row at 4 bytes a pixel
    std::vector<uint8_t> rows;  // a band of rows after the first pass
};

constexpr uint32_t kBand = 32;  // output rows per task

void h_pass(const uint8_t* src, uint32_t sw, uint32_t h, unsigned ch, uint8_t* dst, uint32_t dw,
            const HWeights& hw, tbb::enumerable_thread_specific<Scratch>& scratch) {
    const size_t pad_bytes = (static_cast<size_t>(sw) + hw.taps4) * 4;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, h, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& s = scratch.local();
        if (s.pad.size() < pad_bytes) s.pad.assign(pad_bytes, 0);
        h_rows(src, sw, ch, dst, dw, r.begin(), r.end(), hw, s.pad.data());
    });
}

void v_pass(const uint8_t* src, size_t stride, uint8_t* dst, uint32_t dh, const AxisWeights& aw) {
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        v_rows(src, stride, dst, r.begin(), r.end(), aw);
    });
}

// Both axes, horizontal first, fused per band of output rows: each task filters the source rows
// its band needs into scratch, then runs the vertical pass from there. No full-size intermediate.
void hv_pass(const uint8_t* src, uint32_t sw, uint32_t sh, unsigned ch, uint8_t* dst, uint32_t dw, uint32_t dh,
             const HWeights& hw, const AxisWeights& wy, tbb::enumerable_thread_specific<Scratch>& scratch) {
    (void)sh;
    const size_t pad_bytes = (static_cast<size_t>(sw) + hw.taps4) * 4;
    const size_t dstride = static_cast<size_t>(dw) * ch;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& s = scratch.local();
        if (s.pad.size() < pad_bytes) s.pad.assign(pad_bytes, 0);
        uint32_t first = UINT32_MAX, last = 0;
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            first = std::min(first, wy.start[y]);
            last = std::max(last, wy.start[y] + wy.taps);
        }
        const size_t need = (last - first) * dstride;
        if (s.rows.size() < need) s.rows.resize(need);
        h_rows(src + first * static_cast<size_t>(sw) * ch, sw, ch, s.rows.data(), dw, 0, last - first, hw,
               s.pad.data());
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            v_row_into(s.rows.data(), dstride, dst + y * dstride, wy.w.data() + static_cast<size_t>(y) * wy.taps, wy.taps,
                  wy.start[y] - first);
        }
    });
}

// Both axes, vertical first (cheaper when the height shrinks much more than the width): each
// output row is filtered vertically into scratch, then horizontally into place.
void vh_pass(const uint8_t* src, uint32_t sw, unsigned ch, uint8_t* dst, uint32_t dw, uint32_t dh,
             const HWeights& hw, const AxisWeights& wy, tbb::enumerable_thread_specific<Scratch>& scratch) {
    const size_t pad_bytes = (static_cast<size_t>(sw) + hw.taps4) * 4;
    const size_t sstride = static_cast<size_t>(sw) * ch;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& s = scratch.local();
        if (s.pad.size() < pad_bytes) s.pad.assign(pad_bytes, 0);
        if (s.rows.size() < sstride) s.rows.resize(sstride);
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            v_rows_one(src, sstride, s.rows.data(), wy, y);
            h_rows(s.rows.data(), sw, ch, dst + y * static_cast<size_t>(dw) * ch, dw, 0, 1, hw, s.pad.data());
        }
    });
}

}  // namespace

std::vector<uint8_t> resample(const uint8_t* src, uint32_t sw, uint32_t sh, unsigned ch, uint32_t dw, uint32_t dh,
                              ResampleFilter filter) {
    const size_t out_bytes = static_cast<size_t>(dw) * dh * ch;
    if (sw == dw && sh == dh) return std::vector<uint8_t>(src, src + out_bytes);
    const AxisWeights wx = detail::axis_weights(sw, dw, filter);
    const AxisWeights wy = detail::axis_weights(sh, dh, filter);
    const HWeights hw = expand(wx);
    tbb::enumerable_thread_specific<Scratch> scratch;
    std::vector<uint8_t> out(out_bytes);
    if (sh == dh) {
        h_pass(src, sw, sh, ch, out.data(), dw, hw, scratch);
    } else if (sw == dw) {
        v_pass(src, static_cast<size_t>(sw) * ch, out.data(), dh, wy);
    } else {
        // Multiply-adds of each order; the horizontal-first bands redo the rows they share.
        const double band_rows = double(sh) + std::ceil(double(dh) / kBand) * (wy.taps - 1);
        const double h_first = band_rows * dw * hw.taps4 + double(dh) * dw * wy.taps;
        const double v_first = double(dh) * sw * wy.taps + double(dh) * dw * hw.taps4;
        if (h_first <= v_first) hv_pass(src, sw, sh, ch, out.data(), dw, dh, hw, wy, scratch);
        else vh_pass(src, sw, ch, out.data(), dw, dh, hw, wy, scratch);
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
