#include "processing/stretch_wrap.hpp"

#include "processing/wrap_common.hpp"

namespace vrl::processing {

image::RgbImage stretch_wrap(const image::RgbImage& img, uint32_t wrap_px) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    if (k == 0) return out;
    const uint32_t w = img.width, h = img.height;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* first = img.at(0, y);
        const uint8_t* last = img.at(w - 1, y);
        for (uint32_t x = 0; x < k; ++x) {
            std::memcpy(out.at(x, y + k), first, 3);
            std::memcpy(out.at(w + k + x, y + k), last, 3);
        }
    }
    // Top and bottom strips copy whole output rows, side strips included.
    for (uint32_t y = 0; y < k; ++y) {
        std::memcpy(out.row(y), out.row(k), out.stride());
        std::memcpy(out.row(h + k + y), out.row(h + k - 1), out.stride());
    }
    return out;
}

}  // namespace vrl::processing
