#include "commands/multi_panel.hpp"

#include "processing/multi_panel.hpp"

namespace vrl::commands {

Result<model::PanelArrangement> calculate_panel_arrangement(const model::MultiPanelConfig& config,
                                                            uint32_t image_width, uint32_t image_height,
                                                            double frame_depth_mm, bool is_image_wrap) {
    model::PanelArrangement arrangement = processing::compute_panel_arrangement(
        config, image_width, image_height, frame_depth_mm, is_image_wrap);
    if (auto status = processing::validate_panel_rects(arrangement.rects, image_width, image_height); !status) {
        return std::move(status).take_error();
    }
    return arrangement;
}

}  // namespace vrl::commands
