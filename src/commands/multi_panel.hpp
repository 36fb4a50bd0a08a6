#pragma once
// Multi-panel commands. calculate_panel_arrangement runs at once on the caller's task.
#include <cstdint>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::commands {

// The arrangement of the set on the source image, or the text of the first rectangle that
// does not fit it.
Result<model::PanelArrangement> calculate_panel_arrangement(const model::MultiPanelConfig& config,
                                                            uint32_t image_width, uint32_t image_height,
                                                            double frame_depth_mm, bool is_image_wrap);

}  // namespace vrl::commands
