#pragma once
// A triptych: one picture split into 2 to 6 equal parts hung side by side with gaps.
#include <cstdint>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/records.hpp"

namespace vrl::processing {

struct TriptychPanelRect {
    double width_mm = 0.0;   // every part's canvas width
    double height_mm = 0.0;  // the canvas height
    double offset_mm = 0.0;  // vertical offset of this part (0 beyond the configured list)
    uint32_t index = 0;
    uint32_t x = 0;         // left edge in source pixels
    uint32_t width_px = 0;  // width in source pixels, cut to what remains of the source
    bool operator==(const TriptychPanelRect&) const = default;
};

// Divides the canvas width into parts and gaps over a source `source_width` pixels wide.
std::vector<TriptychPanelRect> triptych_panel_rects(const model::CanvasConfig& canvas,
                                                    const model::TriptychConfig& config, uint32_t source_width);

// One image per rectangle: its columns of the source over the full height. At least one
// column is always taken, clamped into the source, so no part is ever empty.
std::vector<image::RgbImage> crop_triptych_panels(const image::RgbImage& source,
                                                  const std::vector<TriptychPanelRect>& rects);

}  // namespace vrl::processing
