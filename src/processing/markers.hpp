#pragma once
// Print aids drawn onto a finished sheet: cut lines, fold ticks, staple marks, hanging points
// and a border round the printed area.
#include <cstdint>

#include "image/rgb_image.hpp"
#include "model/records.hpp"

namespace vrl::processing {

// `back_margin_px` is the white band from each sheet edge to the printed area and
// `frame_depth_px` the frame depth; sizes in millimetres become pixels at `dpi`. Draws
// nothing when the back margin is below 2 pixels. Every write is clipped to the sheet.
// The print-direction arrow is drawn by draw_print_direction_marker.
void draw_markers(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t frame_depth_px, uint32_t dpi,
                  const model::MarkerConfig& config);

}  // namespace vrl::processing
