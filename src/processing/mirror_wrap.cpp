#include "processing/mirror_wrap.hpp"

#include <vector>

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

}  // namespace

image::RgbImage mirror_wrap(const image::RgbImage& img, uint32_t wrap_px, uint32_t feather_px) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    if (k == 0) return out;
    const uint32_t w = img.width, h = img.height;

    // Side strips: output column k - 1 - i shows source column i, column w + k + i shows w - 1 - i.
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = img.row(y);
        for (uint32_t i = 0; i < k; ++i) {
            std::memcpy(out.at(k - 1 - i, y + k), src + static_cast<size_t>(i) * 3, 3);
            std::memcpy(out.at(w + k + i, y + k), src + static_cast<size_t>(w - 1 - i) * 3, 3);
        }
    }
    // Top and bottom strips mirror whole output rows, so the corners mirror both ways.
    for (uint32_t i = 0; i < k; ++i) {
        std::memcpy(out.row(k - 1 - i), out.row(k + i), out.stride());
        std::memcpy(out.row(h + k + i), out.row(h + k - 1 - i), out.stride());
    }

    if (feather_px == 0) return out;
    const uint32_t c = std::min(feather_px, k);
    const uint32_t ow = out.width, oh = out.height;
    std::vector<float> t(c);
    for (uint32_t n = 0; n < c; ++n) t[n] = (static_cast<float>(n) + 0.5f) / static_cast<float>(c);
    // The side folds first, then the top and bottom folds over whole rows, which read what the
    // side folds wrote. A side fold reads only picture columns, so it can go row by row.
    for (uint32_t y = 0; y < oh; ++y) {
        uint8_t* row = out.row(y);
        for (uint32_t n = 0; n < c; ++n) {
            blend_px(row + static_cast<size_t>(k - 1 - n) * 3, row + static_cast<size_t>(k + n) * 3, t[n]);
            blend_px(row + static_cast<size_t>(w + k + n) * 3, row + static_cast<size_t>(w + k - 1 - n) * 3, t[n]);
        }
    }
    for (uint32_t n = 0; n < c; ++n) {
        uint8_t* b = out.row(k - 1 - n);
        const uint8_t* p = out.row(k + n);
        for (uint32_t x = 0; x < ow; ++x) blend_px(b + x * 3, p + x * 3, t[n]);
    }
    for (uint32_t n = 0; n < c; ++n) {
        uint8_t* b = out.row(h + k + n);
        const uint8_t* p = out.row(h + k - 1 - n);
        for (uint32_t x = 0; x < ow; ++x) blend_px(b + x * 3, p + x * 3, t[n]);
    }
    return out;
}

}  // namespace vrl::processing
