#pragma once
// Multi-panel sets: which rectangle of the source image each canvas of the set shows.
#include <cstdint>
#include <vector>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::processing {

// Lays the set out (with the wrap margin round every panel when `is_image_wrap`) as large as
// the image allows, centred. Impossible input (no panels, a zero-column grid, a set of no
// width or height) gives the empty arrangement. Nothing is rounded.
model::PanelArrangement compute_panel_arrangement(const model::MultiPanelConfig& config, uint32_t image_width,
                                                  uint32_t image_height, double frame_depth_mm, bool is_image_wrap);

// The first rectangle (in list order) that leaves the image by more than half a pixel or is
// under one pixel wide or high decides the error.
model::Status validate_panel_rects(const std::vector<model::PanelSourceRect>& rects, uint32_t image_width,
                                   uint32_t image_height);

}  // namespace vrl::processing
