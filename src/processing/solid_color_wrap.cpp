/*
 * Puts a one-colour border round a picture by copying it into a larger frame and filling the four
 * strips around it.
 */
#include "processing/solid_color_wrap.hpp"

#include "processing/fill_rect.hpp"
#include "processing/wrap_common.hpp"

namespace vrl::processing {

void solid_color_wrap_in_place(const image::RgbView& out, uint32_t k, std::array<uint8_t, 3> color) {
    const int64_t W = out.width, H = out.height;
    // Top and bottom strips span the full width, corners included, so the side strips run from k
    // to H - k.
    fill_rect(out, 0, 0, W, k, color);
    fill_rect(out, 0, H - k, W, H, color);
    fill_rect(out, 0, k, k, H - k, color);
    fill_rect(out, W - k, k, W, H - k, color);
}

image::RgbImage solid_color_wrap(const image::RgbImage& img, uint32_t wrap_px, std::array<uint8_t, 3> color) {
    if (wrap_px == 0) return img;
    const uint32_t k = detail::effective_wrap(img, wrap_px);
    image::RgbImage out = detail::framed(img, k);
    solid_color_wrap_in_place(image::view_of(out), k, color);
    return out;
}

}  // namespace vrl::processing
