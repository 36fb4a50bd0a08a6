#include "processing/solid_color_wrap.hpp"

#include "processing/fill_rect.hpp"
#include "processing/wrap_common.hpp"

namespace vrl::processing {

image::RgbImage solid_color_wrap(const image::RgbImage& img, uint32_t wrap_px, std::array<uint8_t, 3> color) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out(img.width + 2 * k, img.height + 2 * k);
    fill_rect(out, 0, 0, out.width, out.height, color);
    for (uint32_t y = 0; y < img.height; ++y) std::memcpy(out.at(k, y + k), img.row(y), img.stride());
    return out;
}

}  // namespace vrl::processing
