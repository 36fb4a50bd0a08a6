#include "processing/mirror_wrap.hpp"

#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "processing/wrap_common.hpp"

namespace vrl::processing {

namespace {

// border * (1 - t) + partner * t in single precision, clamped, truncated toward zero.
inline uint8_t blend(uint8_t border, uint8_t partner, float t) {
    const float v = static_cast<float>(border) * (1.0f - t) + static_cast<float>(partner) * t;
    if (!(v > 0.0f)) return 0;
    if (v >= 255.0f) return 255;
    return static_cast<uint8_t>(v);
}

inline void blend_px(uint8_t* border, const uint8_t* partner, float t) {
    for (int c = 0; c < 3; ++c) border[c] = blend(border[c], partner[c], t);
}

using Range = tbb::blocked_range<uint32_t>;

}  // namespace

void mirror_wrap_in_place(const image::RgbView& out, uint32_t k, uint32_t feather_px) {
    if (k == 0) return;
    const uint32_t w = out.width - 2 * k, h = out.height - 2 * k;

    // Side strips: output column k - 1 - i shows picture column i, column w + k + i shows w - 1 - i.
    // Each step reads only what the steps before wrote, so each runs over rows in parallel.
    tbb::parallel_for(Range(0, h, 64), [&](const Range& r) {
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            uint8_t* row = out.row(y + k);
            const uint8_t* src = row + static_cast<size_t>(k) * 3;
            for (uint32_t i = 0; i < k; ++i) {
                std::memcpy(row + static_cast<size_t>(k - 1 - i) * 3, src + static_cast<size_t>(i) * 3, 3);
                std::memcpy(row + static_cast<size_t>(w + k + i) * 3, src + static_cast<size_t>(w - 1 - i) * 3, 3);
            }
        }
    });
    // Top and bottom strips mirror whole rows of the picture (k <= h), so the corners mirror both ways.
    tbb::parallel_for(Range(0, k, 16), [&](const Range& r) {
        for (uint32_t i = r.begin(); i != r.end(); ++i) {
            std::memcpy(out.row(k - 1 - i), out.row(k + i), out.row_bytes());
            std::memcpy(out.row(h + k + i), out.row(h + k - 1 - i), out.row_bytes());
        }
    });

    if (feather_px == 0) return;
    const uint32_t c = std::min(feather_px, k);
    const uint32_t ow = out.width, oh = out.height;
    std::vector<float> t(c);
    for (uint32_t n = 0; n < c; ++n) t[n] = (static_cast<float>(n) + 0.5f) / static_cast<float>(c);
    // The side folds first, then the top and bottom folds over whole rows, which read what the
    // side folds wrote. A side fold reads only picture columns, so it can go row by row; a top or
    // bottom fold reads only picture rows, so the folds can go fold by fold.
    tbb::parallel_for(Range(0, oh, 64), [&](const Range& r) {
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            uint8_t* row = out.row(y);
            for (uint32_t n = 0; n < c; ++n) {
                blend_px(row + static_cast<size_t>(k - 1 - n) * 3, row + static_cast<size_t>(k + n) * 3, t[n]);
                blend_px(row + static_cast<size_t>(w + k + n) * 3, row + static_cast<size_t>(w + k - 1 - n) * 3, t[n]);
            }
        }
    });
    tbb::parallel_for(Range(0, 2 * c, 1), [&](const Range& r) {
        for (uint32_t j = r.begin(); j != r.end(); ++j) {
            const uint32_t n = j < c ? j : j - c;
            uint8_t* b = j < c ? out.row(k - 1 - n) : out.row(h + k + n);
            const uint8_t* p = j < c ? out.row(k + n) : out.row(h + k - 1 - n);
            for (uint32_t x = 0; x < ow; ++x) blend_px(b + x * 3, p + x * 3, t[n]);
        }
    });
}

image::RgbImage mirror_wrap(const image::RgbImage& img, uint32_t wrap_px, uint32_t feather_px) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    mirror_wrap_in_place(image::view_of(out), k, feather_px);
    return out;
}

}  // namespace vrl::processing
