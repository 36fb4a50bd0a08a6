#include "image/resample.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

#include <sys/mman.h>
#include <unistd.h>

#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "image/page_buffer.hpp"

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

// The horizontal pass works on bands of kRows rows turned on their side: column x of the band
// becomes one contiguous run of kRows pixels, so that filtering along x is the same loop as the
// vertical pass, a weighted sum of whole runs (contiguous bytes the compiler vectorises).
constexpr uint32_t kRows = 16;
// The band is turned a block of columns at a time, so that both turned copies stay in L2 however
// wide the image is (a whole turned band of a 17000-pixel row is 1.6 MB and ran five times slower).
constexpr uint32_t kSpanIn = 2048;   // input columns of a block, unless one output needs more
constexpr uint32_t kSpanOut = 1024;  // output columns of a block

struct HWeights {
    const AxisWeights* aw = nullptr;
    unsigned ch = 3;
};

template <int C>
[[gnu::always_inline]] inline void h_band(const uint8_t* src, size_t sstride, uint32_t sw, uint8_t* dst,
                                          size_t dstride, uint32_t dw, uint32_t rows, const AxisWeights& aw,
                                          uint8_t* __restrict side, uint8_t* __restrict side_out) {
    constexpr uint32_t L = kRows * C;  // bytes of one turned column
    const uint32_t taps = aw.taps;
    const int16_t* __restrict wt = aw.w.data();
    const uint32_t* __restrict st = aw.start.data();
    for (uint32_t x0 = 0; x0 < dw;) {
        // Output columns [x0, x1) read input columns [lo, hi); windows only move right.
        const uint32_t lo = st[x0];
        uint32_t x1 = x0 + 1;
        while (x1 < dw && x1 - x0 < kSpanOut && st[x1] + taps - lo <= kSpanIn) ++x1;
        const uint32_t hi = st[x1 - 1] + taps;
        // Turn the block: side[(x - lo) * L + r * C + c] = src row r, pixel x, channel c. Missing
        // rows stay 0. Pixels move as 4-byte words; with 3 channels the spare byte lands where the
        // next write goes, and the row's last pixel, whose spare byte would leave the row, moves
        // byte by byte.
        if (rows < kRows) std::memset(side, 0, static_cast<size_t>(hi - lo) * L);
        const uint32_t wide = C == 4 ? hi : std::min(hi, sw - 1);
        for (uint32_t x = lo; x < wide; ++x) {
            uint8_t* __restrict col = side + static_cast<size_t>(x - lo) * L;
            for (uint32_t r = 0; r < rows; ++r) {
                uint32_t v;
                std::memcpy(&v, src + r * sstride + static_cast<size_t>(x) * C, 4);
                std::memcpy(col + r * C, &v, 4);
            }
        }
        for (uint32_t x = std::max(wide, lo); x < hi; ++x)
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(side + static_cast<size_t>(x - lo) * L + r * C, src + r * sstride + static_cast<size_t>(x) * C, C);
        for (uint32_t x = x0; x < x1; ++x) {
            const int16_t* w = wt + static_cast<size_t>(x) * taps;
            const uint8_t* base = side + static_cast<size_t>(st[x] - lo) * L;
            int32_t acc[L];
            for (uint32_t i = 0; i < L; ++i) acc[i] = kHalf;
            for (uint32_t k = 0; k < taps; ++k) {
                const int16_t wk = w[k];
                const uint8_t* __restrict run = base + static_cast<size_t>(k) * L;
                for (uint32_t i = 0; i < L; ++i)
                    acc[i] += static_cast<int32_t>(wk) * static_cast<int32_t>(static_cast<int16_t>(run[i]));
            }
            uint8_t* __restrict o = side_out + static_cast<size_t>(x - x0) * L;
            for (uint32_t i = 0; i < L; ++i) o[i] = clamp8(acc[i]);
        }
        // Turn back, the same way.
        const uint32_t wide_out = C == 4 ? x1 : std::min(x1, dw - 1);
        for (uint32_t x = x0; x < wide_out; ++x) {
            const uint8_t* __restrict col = side_out + static_cast<size_t>(x - x0) * L;
            for (uint32_t r = 0; r < rows; ++r) {
                uint32_t v;
                std::memcpy(&v, col + r * C, 4);
                std::memcpy(dst + r * dstride + static_cast<size_t>(x) * C, &v, 4);
            }
        }
        for (uint32_t x = std::max(wide_out, x0); x < x1; ++x)
            for (uint32_t r = 0; r < rows; ++r)
                std::memcpy(dst + r * dstride + static_cast<size_t>(x) * C, side_out + static_cast<size_t>(x - x0) * L + r * C, C);
        x0 = x1;
    }
}

// Vertical pass for one output row: a weighted sum of `taps` whole input rows, in chunks that
// keep the accumulators in L1. A plain loop over contiguous bytes: the loop vectoriser's case.
[[gnu::always_inline]] inline void v_row(const uint8_t* in, size_t stride, uint8_t* __restrict out,
                                         const int16_t* w, uint32_t taps, uint32_t first) {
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

// Rows y0..y1 of src filtered horizontally into dst, kRows at a time. `side` holds the turned
// blocks before and after filtering (side_bytes).
size_t side_in_bytes(const AxisWeights& aw, unsigned ch) {
    return static_cast<size_t>(std::max(kSpanIn, aw.taps)) * kRows * ch + 8;
}
size_t side_bytes(const AxisWeights& aw, unsigned ch) {
    return side_in_bytes(aw, ch) + static_cast<size_t>(kSpanOut) * kRows * ch + 8;
}

[[gnu::always_inline]] inline void h_rows_body(const uint8_t* src, size_t sstride, uint32_t sw, uint8_t* dst,
                                               size_t dstride, uint32_t dw, uint32_t y0, uint32_t y1,
                                               const HWeights& hw, uint8_t* side) {
    const unsigned ch = hw.ch;
    uint8_t* side_out = side + side_in_bytes(*hw.aw, ch);
    for (uint32_t y = y0; y < y1; y += kRows) {
        const uint32_t rows = std::min(kRows, y1 - y);
        if (ch == 4) h_band<4>(src + y * sstride, sstride, sw, dst + y * dstride, dstride, dw, rows, *hw.aw, side, side_out);
        else h_band<3>(src + y * sstride, sstride, sw, dst + y * dstride, dstride, dw, rows, *hw.aw, side, side_out);
    }
}

// Output rows y0..y1 of a vertical pass, row y at dst + (y - y0) * dst_step.
[[gnu::always_inline]] inline void v_rows_body(const uint8_t* src, size_t stride, uint8_t* dst, size_t dst_step,
                                               uint32_t y0, uint32_t y1, const AxisWeights& aw, uint32_t first_row) {
    for (uint32_t y = y0; y < y1; ++y)
        v_row(src, stride, dst + (y - y0) * dst_step, aw.w.data() + static_cast<size_t>(y) * aw.taps, aw.taps,
              aw.start[y] - first_row);
}

// Each kernel twice: for plain x86-64 (SSE2) and for AVX2, picked once at run time.
void h_rows_base(const uint8_t* src, size_t sstride, uint32_t sw, uint8_t* dst, size_t dstride, uint32_t dw,
                 uint32_t y0, uint32_t y1, const HWeights& hw, uint8_t* pad) {
    h_rows_body(src, sstride, sw, dst, dstride, dw, y0, y1, hw, pad);
}
void v_rows_base(const uint8_t* src, size_t stride, uint8_t* dst, size_t dst_step, uint32_t y0, uint32_t y1,
                 const AxisWeights& aw, uint32_t first_row) {
    v_rows_body(src, stride, dst, dst_step, y0, y1, aw, first_row);
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void h_rows_avx2(const uint8_t* src, size_t sstride, uint32_t sw, uint8_t* dst,
                                                 size_t dstride, uint32_t dw, uint32_t y0, uint32_t y1,
                                                 const HWeights& hw, uint8_t* pad) {
    h_rows_body(src, sstride, sw, dst, dstride, dw, y0, y1, hw, pad);
}
__attribute__((target("avx2"))) void v_rows_avx2(const uint8_t* src, size_t stride, uint8_t* dst, size_t dst_step,
                                                 uint32_t y0, uint32_t y1, const AxisWeights& aw, uint32_t first_row) {
    v_rows_body(src, stride, dst, dst_step, y0, y1, aw, first_row);
}
#endif

std::atomic<bool> g_force_baseline{false};

struct Kernels {
    decltype(&h_rows_base) h_rows;
    decltype(&v_rows_base) v_rows;
};

Kernels kernels() {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && !g_force_baseline.load(std::memory_order_relaxed)) return {h_rows_avx2, v_rows_avx2};
#endif
    return {h_rows_base, v_rows_base};
}

// Per-thread scratch, kept across bands so that large buffers are not mapped and faulted anew.
struct Scratch {
    std::vector<uint8_t> side;  // a turned band, before and after the horizontal filter
    std::vector<uint8_t> rows;  // a band of rows after the first pass
};
using ScratchSet = tbb::enumerable_thread_specific<Scratch>;

constexpr uint32_t kBand = 32;  // output rows per task

uint8_t* side_of(Scratch& s, const HWeights& hw) {
    const size_t n = side_bytes(*hw.aw, hw.ch);
    if (s.side.size() < n) s.side.resize(n);
    return s.side.data();
}

void h_pass(const Kernels& k, const uint8_t* src, uint32_t sw, uint32_t h, uint8_t* dst, uint32_t dw,
            const HWeights& hw, ScratchSet& scratch) {
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, h, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        k.h_rows(src, static_cast<size_t>(sw) * hw.ch, sw, dst, static_cast<size_t>(dw) * hw.ch, dw, r.begin(),
                 r.end(), hw, side_of(scratch.local(), hw));
    });
}

void v_pass(const Kernels& k, const uint8_t* src, size_t stride, uint8_t* dst, uint32_t dh, const AxisWeights& aw) {
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        k.v_rows(src, stride, dst + r.begin() * stride, stride, r.begin(), r.end(), aw, 0);
    });
}

// Both axes, horizontal first, fused per band of output rows: each task filters the source rows
// its band needs into scratch, then runs the vertical pass from there. No full-size intermediate.
void hv_pass(const Kernels& k, const uint8_t* src, uint32_t sw, unsigned ch, uint8_t* dst, uint32_t dw, uint32_t dh,
             const HWeights& hw, const AxisWeights& wy, ScratchSet& scratch) {
    const size_t dstride = static_cast<size_t>(dw) * ch;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& s = scratch.local();
        uint32_t first = UINT32_MAX, last = 0;
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            first = std::min(first, wy.start[y]);
            last = std::max(last, wy.start[y] + wy.taps);
        }
        const size_t need = (last - first) * dstride;
        if (s.rows.size() < need) s.rows.resize(need);
        k.h_rows(src + first * static_cast<size_t>(sw) * ch, static_cast<size_t>(sw) * ch, sw, s.rows.data(),
                 dstride, dw, 0, last - first, hw, side_of(s, hw));
        k.v_rows(s.rows.data(), dstride, dst + r.begin() * dstride, dstride, r.begin(), r.end(), wy, first);
    });
}

// Both axes, vertical first (cheaper when the height shrinks much more than the width): each
// band of output rows is filtered vertically into scratch, then horizontally into place.
void vh_pass(const Kernels& k, const uint8_t* src, uint32_t sw, unsigned ch, uint8_t* dst, uint32_t dw, uint32_t dh,
             const HWeights& hw, const AxisWeights& wy, ScratchSet& scratch) {
    const size_t sstride = static_cast<size_t>(sw) * ch, dstride = static_cast<size_t>(dw) * ch;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, dh, kBand), [&](const tbb::blocked_range<uint32_t>& r) {
        Scratch& s = scratch.local();
        const uint32_t rows = r.end() - r.begin();
        if (s.rows.size() < rows * sstride) s.rows.resize(rows * sstride);
        k.v_rows(src, sstride, s.rows.data(), sstride, r.begin(), r.end(), wy, 0);
        k.h_rows(s.rows.data(), sstride, sw, dst + r.begin() * dstride, dstride, dw, 0, rows, hw, side_of(s, hw));
    });
}

}  // namespace

// Large buffers are fresh mappings, and faulting them in 4 KiB pages costs more than the filter
// itself on many cores; asking for huge pages before the zero fill (where the system grants them
// on request) cuts the faults by 512.
std::vector<uint8_t> zeroed_buffer(size_t n, bool resident) {
    std::vector<uint8_t> out;
#ifdef MADV_HUGEPAGE
    constexpr size_t kHuge = size_t{2} << 20;
    if (n >= 4 * kHuge) {
        out.reserve(n);
        const auto a = reinterpret_cast<uintptr_t>(out.data());
        const uintptr_t lo = (a + kHuge - 1) & ~(kHuge - 1), hi = (a + n) & ~(kHuge - 1);
        if (hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_HUGEPAGE);
        // The first touch of fresh memory is the kernel's work (finding and clearing pages), up
        // to a second for a 660 MB sheet on one thread: touched here on all threads, the zero
        // fill below then runs over pages already there.
        volatile uint8_t* p = out.data();
        tbb::parallel_for(tbb::blocked_range<size_t>(0, n, kHuge), [&](const tbb::blocked_range<size_t>& r) {
            for (size_t i = r.begin(); i < r.end(); i += 4096) p[i] = 0;
        });
    }
#endif
    out.resize(n);
#ifdef MADV_DONTNEED
    // The zero fill has touched every page; handing the whole pages back leaves them zero (fresh
    // zero pages on the next touch) and keeps them out of the resident size until they are
    // written, while a decoder's own buffers may still be large.
    if (!resident && n >= (size_t{8} << 20)) {
        const long page = sysconf(_SC_PAGESIZE);
        const auto a = reinterpret_cast<uintptr_t>(out.data());
        const uintptr_t lo = (a + page - 1) & ~uintptr_t(page - 1), hi = (a + n) & ~uintptr_t(page - 1);
        if (page > 0 && hi > lo) (void)madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_DONTNEED);
    }
#endif
    return out;
}

void detail::force_baseline_kernels(bool on) { g_force_baseline.store(on); }

std::vector<uint8_t> resample(const uint8_t* src, uint32_t sw, uint32_t sh, unsigned ch, uint32_t dw, uint32_t dh,
                              ResampleFilter filter) {
    const size_t out_bytes = static_cast<size_t>(dw) * dh * ch;
    if (sw == dw && sh == dh) return std::vector<uint8_t>(src, src + out_bytes);
    const AxisWeights wx = detail::axis_weights(sw, dw, filter);
    const AxisWeights wy = detail::axis_weights(sh, dh, filter);
    const HWeights hw{&wx, ch};
    const Kernels k = kernels();
    ScratchSet scratch;
    std::vector<uint8_t> out = zeroed_buffer(out_bytes);
    if (sh == dh) {
        h_pass(k, src, sw, sh, out.data(), dw, hw, scratch);
    } else if (sw == dw) {
        v_pass(k, src, static_cast<size_t>(sw) * ch, out.data(), dh, wy);
    } else {
        // Multiply-adds of each order; horizontal-first bands redo the source rows they share.
        const double h_rows_done = double(sh) + std::ceil(double(dh) / kBand) * (wy.taps - 1);
        const double h_cost = double(dw) * wx.taps * ch;  // per row
        const double h_first = h_rows_done * h_cost + double(dh) * dw * ch * wy.taps;
        const double v_first = double(dh) * sw * ch * wy.taps + double(dh) * h_cost;
        if (h_first <= v_first) hv_pass(k, src, sw, ch, out.data(), dw, dh, hw, wy, scratch);
        else vh_pass(k, src, sw, ch, out.data(), dw, dh, hw, wy, scratch);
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

namespace {

// How resample_rows runs: which passes, in which order, chosen as resample() chooses.
enum class StreamMode { Copy, H, V, HV, VH };

constexpr uint32_t kStreamBand = 128;  // source rows read per step, filtered while the next are read

// A window of consecutive rows kept contiguous: rows [first, end) of the source, oldest first.
// Its buffer is made once for the most rows it can hold: no second one is made while the first is
// still resident.
struct RowWindow {
    PageBuffer buf;
    size_t row_bytes = 0;
    uint32_t most = 0;  // rows it will hold at most
    uint32_t first = 0, end = 0;
    uint8_t* data() { return buf.data(); }
    uint8_t* row(uint32_t y) { return buf.data() + static_cast<size_t>(y - first) * row_bytes; }
    // Drops the rows before `keep` (at most up to end) and makes room for n more.
    void slide(uint32_t keep, uint32_t n) {
        keep = std::min(keep, end);
        if (keep > first) {
            std::memmove(buf.data(), row(keep), static_cast<size_t>(end - keep) * row_bytes);
            first = keep;
        }
        const size_t need = static_cast<size_t>(end - first + n) * row_bytes;
        if (buf.size() < need) {
            PageBuffer more;
            more.reserve(std::max(need, static_cast<size_t>(most) * row_bytes));
            if (end > first) std::memcpy(more.data(), buf.data(), static_cast<size_t>(end - first) * row_bytes);
            buf = std::move(more);
        }
    }
};

// Output coordinates [x, x + n) of an axis's weights.
AxisWeights part_of(const AxisWeights& aw, uint32_t x, uint32_t n) {
    AxisWeights p;
    p.taps = aw.taps;
    p.start.assign(aw.start.begin() + x, aw.start.begin() + x + n);
    p.w.assign(aw.w.begin() + static_cast<size_t>(x) * aw.taps, aw.w.begin() + static_cast<size_t>(x + n) * aw.taps);
    return p;
}

}  // namespace

model::Status resample_rows(RowSource& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, ResampleFilter filter,
                            uint8_t* dst, size_t dst_stride) {
    return resample_rows_part(src, sw, sh, dw, dh, 0, 0, dw, dh, filter, dst, dst_stride);
}

model::Status resample_rows_part(RowSource& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh, uint32_t px,
                                 uint32_t py, uint32_t pw, uint32_t ph, ResampleFilter filter, uint8_t* dst,
                                 size_t dst_stride) {
    constexpr unsigned ch = 3;
    // Each output pixel depends on its own weights only: the part takes the part of the weights,
    // the passes and their order chosen for the whole output, so its bytes are the whole's.
    const size_t sbytes = static_cast<size_t>(sw) * ch, dbytes = static_cast<size_t>(pw) * ch;
    const size_t col0 = static_cast<size_t>(px) * ch;
    StreamMode mode = StreamMode::Copy;
    AxisWeights wx, wy;
    if (sw != dw || sh != dh) {
        wx = detail::axis_weights(sw, dw, filter);
        wy = detail::axis_weights(sh, dh, filter);
        if (sh == dh) {
            mode = StreamMode::H;
        } else if (sw == dw) {
            mode = StreamMode::V;
        } else {
            // The same choice as resample(), so that the bytes are the same.
            const double h_rows_done = double(sh) + std::ceil(double(dh) / kBand) * (wy.taps - 1);
            const double h_cost = double(dw) * wx.taps * ch;
            const double h_first = h_rows_done * h_cost + double(dh) * dw * ch * wy.taps;
            const double v_first = double(dh) * sw * ch * wy.taps + double(dh) * h_cost;
            mode = h_first <= v_first ? StreamMode::HV : StreamMode::VH;
        }
        if (px != 0 || pw != dw) wx = part_of(wx, px, pw);
        if (py != 0 || ph != dh) wy = part_of(wy, py, ph);
    }
    const HWeights hw{&wx, ch};
    const Kernels k = kernels();
    ScratchSet scratch;
    RowWindow win;  // horizontally filtered rows (HV), source rows (VH) or their part's columns (V)
    win.row_bytes = mode == StreamMode::VH ? sbytes : dbytes;
    // Rows kept for the next output row are fewer than its taps (the rows after it are not held yet).
    win.most = std::min(sh, kStreamBand + wy.taps);
    uint32_t next_out = 0;  // first output row of the part not yet written

    // Output rows whose windows lie inside the rows held, from next_out on.
    auto ready_end = [&] {
        uint32_t e = next_out;
        while (e < ph && wy.start[e] + wy.taps <= win.end) ++e;
        return e;
    };
    auto step = [&](const uint8_t* in, size_t in_stride, uint32_t y, uint32_t n) {
        using Range = tbb::blocked_range<uint32_t>;
        // Copy and H: source row y + i is output row y + i; only the part's rows are written.
        const uint32_t r0 = std::max(y, py), r1 = std::min(y + n, py + ph);
        switch (mode) {
            case StreamMode::Copy:
                if (r0 >= r1) return;
                tbb::parallel_for(Range(r0, r1, 16), [&](const Range& r) {
                    for (uint32_t i = r.begin(); i != r.end(); ++i)
                        std::memcpy(dst + static_cast<size_t>(i - py) * dst_stride, in + (i - y) * in_stride + col0,
                                    dbytes);
                });
                return;
            case StreamMode::H:
                if (r0 >= r1) return;
                tbb::parallel_for(Range(0, r1 - r0, kRows), [&](const Range& r) {
                    k.h_rows(in + (r0 - y) * in_stride, in_stride, sw, dst + static_cast<size_t>(r0 - py) * dst_stride,
                             dst_stride, pw, r.begin(), r.end(), hw, side_of(scratch.local(), hw));
                });
                return;
            case StreamMode::HV:
                if (next_out >= ph) return;  // the part is done; the rest is read, not filtered
                win.slide(wy.start[next_out], n);
                tbb::parallel_for(Range(0, n, kRows), [&](const Range& r) {
                    k.h_rows(in, in_stride, sw, win.row(y), dbytes, pw, r.begin(), r.end(), hw,
                             side_of(scratch.local(), hw));
                });
                break;
            case StreamMode::V:
            case StreamMode::VH: {
                if (next_out >= ph) return;
                win.slide(wy.start[next_out], n);
                const size_t from = mode == StreamMode::V ? col0 : 0;
                tbb::parallel_for(Range(0, n, 16), [&](const Range& r) {
                    for (uint32_t i = r.begin(); i != r.end(); ++i)
                        std::memcpy(win.row(y) + i * win.row_bytes, in + i * in_stride + from, win.row_bytes);
                });
                break;
            }
        }
        win.end = y + n;
        const uint32_t e = ready_end();
        if (mode == StreamMode::VH) {
            tbb::parallel_for(Range(next_out, e, kBand), [&](const Range& r) {
                Scratch& s = scratch.local();
                const uint32_t rows = r.end() - r.begin();
                if (s.rows.size() < rows * sbytes) s.rows.resize(rows * sbytes);
                k.v_rows(win.data(), sbytes, s.rows.data(), sbytes, r.begin(), r.end(), wy, win.first);
                k.h_rows(s.rows.data(), sbytes, sw, dst + r.begin() * dst_stride, dst_stride, pw, 0, rows, hw,
                         side_of(s, hw));
            });
        } else {
            tbb::parallel_for(Range(next_out, e, kRows), [&](const Range& r) {
                k.v_rows(win.data(), win.row_bytes, dst + r.begin() * dst_stride, dst_stride, r.begin(), r.end(),
                         wy, win.first);
            });
        }
        next_out = e;
    };

    // Source rows are read here while the step before runs on the other threads.
    tbb::task_group tg;
    try {
        for (uint32_t y = 0; y < sh;) {
            const uint32_t n = std::min(kStreamBand, sh - y);
            size_t in_stride = 0;
            model::Result<const uint8_t*> rows = src.next_rows(n, in_stride);
            tg.wait();
            if (!rows) return std::move(rows).take_error();
            tg.run([&step, in = *rows, in_stride, y, n] { step(in, in_stride, y, n); });
            y += n;
        }
        tg.wait();
    } catch (...) {
        tg.cancel();
        tg.wait();
        throw;
    }
    return model::ok_status();
}

}  // namespace vrl::image
