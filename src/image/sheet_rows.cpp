#include "image/sheet_rows.hpp"

#include <algorithm>
#include <cstring>

#include <tbb/blocked_range2d.h>
#include <tbb/parallel_for.h>

namespace vrl::image {
namespace {

// Turned rows are made 64 at a time (192 bytes of each sheet row read, 64 rows written side by side).
constexpr uint32_t kTile = 64;
// Each turned pixel comes from another sheet row, which the hardware cannot guess: the sheet row 16
// pixels ahead is fetched early (three to four times faster on a large sheet).
constexpr uint32_t kAhead = 16;

}  // namespace

void SheetRows::turn_block(uint32_t y, uint32_t n, uint32_t x0, uint32_t x1, uint8_t* dst) const {
    const RgbImage& s = *sheet_;
    const size_t rb = row_bytes();
    const uint32_t last = s.height - 1;
    for (uint32_t r0 = 0; r0 < n; r0 += kTile) {
        const uint32_t r1 = std::min(n, r0 + kTile);
        const size_t piece = static_cast<size_t>(r1 - r0) * 3;
        for (uint32_t x = x0; x < x1; ++x) {
            if (x + kAhead < x1) {
                const uint8_t* ahead = s.at(y + r0, last - x - kAhead);
                for (size_t b = 0; b < piece; b += 64) __builtin_prefetch(ahead + b);
                __builtin_prefetch(ahead + piece - 1);
            }
            // Turned pixel (x, y + r) is sheet pixel (y + r, last - x).
            const uint8_t* from = s.at(y + r0, last - x);
            uint8_t* to = dst + r0 * rb + static_cast<size_t>(x) * 3;
            for (uint32_t r = r0; r < r1; ++r, from += 3, to += rb) std::memcpy(to, from, 3);
        }
    }
}

void SheetRows::copy_rows(uint32_t y, uint32_t n, uint8_t* dst) const {
    if (n == 0) return;
    if (!turned_) {
        std::memcpy(dst, sheet_->row(y), row_bytes() * n);
        return;
    }
    turn_block(y, n, 0, width(), dst);
}

void SheetRows::copy_rows_parallel(uint32_t y, uint32_t n, uint8_t* dst) const {
    if (n == 0) return;
    const size_t rb = row_bytes();
    if (!turned_) {
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, n, kTile), [&](const tbb::blocked_range<uint32_t>& r) {
            std::memcpy(dst + r.begin() * rb, sheet_->row(y + r.begin()), rb * r.size());
        });
        return;
    }
    using Range = tbb::blocked_range2d<uint32_t>;
    tbb::parallel_for(Range(0, n, kTile, 0, width(), kTile), [&](const Range& r) {
        const uint32_t r0 = r.rows().begin();
        turn_block(y + r0, static_cast<uint32_t>(r.rows().size()), r.cols().begin(), r.cols().end(), dst + r0 * rb);
    });
}

}  // namespace vrl::image
