/*
 * Works out where the parts of a triptych lie, in millimetres and in source pixels, and then cuts
 * those columns out of the source.
 */
#include "processing/triptych.hpp"

#include <algorithm>
#include <cstring>

#include "model/numeric.hpp"

namespace vrl::processing {

std::vector<TriptychPanelRect> triptych_panel_rects(const model::CanvasConfig& canvas,
                                                    const model::TriptychConfig& config, uint32_t source_width) {
    const uint32_t n = std::clamp<uint32_t>(config.panel_count, 2, 6);
    const double W = canvas.width_mm, g = config.gap_mm;
    // A 1000 mm canvas with three parts and 20 mm gaps leaves (1000 - 40) / 3 = 320 mm a part. On
    // 3000 source pixels that is 960 a part and 60 a gap, with left edges at 0, 1020 and 2040.
    const double part_mm = (W - (n - 1) * g) / n;
    const uint64_t gap_px = model::round_u32(g / W * source_width);
    const uint64_t part_px = model::round_u32(part_mm / W * source_width);

    std::vector<TriptychPanelRect> rects;
    rects.reserve(n);
    uint64_t x = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t remaining = x < source_width ? source_width - x : 0;
        // Rounding can push the last part past the right edge, so it takes what is left, down to
        // 0; the crop then still takes one column.
        const uint64_t width = std::min(part_px, remaining);
        TriptychPanelRect r;
        r.width_mm = part_mm;
        r.height_mm = canvas.height_mm;
        r.offset_mm = i < config.offsets_mm.size() ? config.offsets_mm[i] : 0.0;
        r.index = i;
        r.x = static_cast<uint32_t>(std::min<uint64_t>(x, UINT32_MAX));
        r.width_px = static_cast<uint32_t>(width);
        rects.push_back(r);
        x += gap_px + width;
    }
    return rects;
}

std::vector<image::RgbImage> crop_triptych_panels(const image::RgbImage& source,
                                                  const std::vector<TriptychPanelRect>& rects) {
    std::vector<image::RgbImage> out;
    out.reserve(rects.size());
    for (const auto& r : rects) {
        // Handled apart because width - 1 below would wrap round at width 0.
        if (source.width == 0 || source.height == 0) {
            out.emplace_back(1, std::max<uint32_t>(source.height, 1), 0);
            continue;
        }
        const uint32_t x = std::min(r.x, source.width - 1);
        const uint32_t w = std::clamp<uint32_t>(r.width_px, 1, source.width - x);
        image::RgbImage part(w, source.height);
        for (uint32_t y = 0; y < source.height; ++y) {
            std::memcpy(part.row(y), source.at(x, y), static_cast<size_t>(w) * 3);
        }
        out.push_back(std::move(part));
    }
    return out;
}

}  // namespace vrl::processing
