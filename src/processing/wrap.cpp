/*
 * Chooses the border routine for a wrap kind, either returning a new, larger picture or drawing
 * into a frame that already holds the picture. Both switches must treat a kind alike, so a new
 * kind needs a case in each.
 */
#include "processing/wrap.hpp"

#include "processing/average_wrap.hpp"
#include "processing/hex_color.hpp"
#include "processing/mirror_wrap.hpp"
#include "processing/solid_color_wrap.hpp"
#include "processing/stretch_wrap.hpp"

namespace vrl::processing {

image::RgbImage apply_wrap(image::RgbImage picture, const model::WrapMethod& wrap, uint32_t wrap_px, uint32_t feather) {
    switch (wrap.kind) {
        case model::WrapKind::Mirror: return mirror_wrap(picture, wrap_px, feather);
        case model::WrapKind::SolidColor: return solid_color_wrap(picture, wrap_px, parse_hex_color(wrap.color));
        case model::WrapKind::Stretch: return stretch_wrap(picture, wrap_px);
        case model::WrapKind::AverageColor: return average_wrap(picture, wrap_px);
        // This kind adds no border: the result keeps the picture's size, while the other kinds
        // return a larger one for a nonzero border.
        case model::WrapKind::ImageWrap: break;
    }
    return picture;
}

void wrap_in_place(const image::RgbView& frame, const model::WrapMethod& wrap, uint32_t k, uint32_t feather) {
    if (k == 0) return;
    switch (wrap.kind) {
        case model::WrapKind::Mirror: mirror_wrap_in_place(frame, k, feather); return;
        case model::WrapKind::SolidColor: solid_color_wrap_in_place(frame, k, parse_hex_color(wrap.color)); return;
        case model::WrapKind::Stretch: stretch_wrap_in_place(frame, k); return;
        case model::WrapKind::AverageColor: average_wrap_in_place(frame, k); return;
        // The frame's border pixels stay as the caller left them.
        case model::WrapKind::ImageWrap: return;
    }
}

}  // namespace vrl::processing
