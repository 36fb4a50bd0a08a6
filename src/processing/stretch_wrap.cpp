/*
 * Builds the border by repeating the picture's edge pixels outwards: the side strips first, row by
 * row, then finished rows copied up and down. Each pass runs in parallel, as its rows write
 * separate memory.
 */
#include "processing/stretch_wrap.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "processing/wrap_common.hpp"

namespace vrl::processing {

void stretch_wrap_in_place(const image::RgbView& out, uint32_t k) {
    if (k == 0) return;
    const uint32_t w = out.width - 2 * k, h = out.height - 2 * k;
    using Range = tbb::blocked_range<uint32_t>;
    tbb::parallel_for(Range(0, h, 64), [&](const Range& r) {
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            uint8_t* row = out.row(y + k);
            const uint8_t* first = row + static_cast<size_t>(k) * 3;
            // With w = 4 and k = 2 the picture fills columns 2 to 5, so last is column 5 and the
            // right strip is columns 6 and 7.
            const uint8_t* last = row + static_cast<size_t>(w + k - 1) * 3;
            for (uint32_t x = 0; x < k; ++x) {
                std::memcpy(row + static_cast<size_t>(x) * 3, first, 3);
                std::memcpy(row + static_cast<size_t>(w + k + x) * 3, last, 3);
            }
        }
    });
    // Top and bottom strips copy whole rows, side strips included.
    tbb::parallel_for(Range(0, k, 16), [&](const Range& r) {
        // This pass must follow the first: rows k and h + k - 1 need their side strips before they
        // can fill the corners.
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            std::memcpy(out.row(y), out.row(k), out.row_bytes());
            std::memcpy(out.row(h + k + y), out.row(h + k - 1), out.row_bytes());
        }
    });
}

image::RgbImage stretch_wrap(const image::RgbImage& img, uint32_t wrap_px) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    stretch_wrap_in_place(image::view_of(out), k);
    return out;
}

}  // namespace vrl::processing
