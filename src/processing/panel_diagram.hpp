#pragma once
// The small sketch of a multi-panel set drawn into the bottom back margin of each panel's print.
#include <cstdint>
#include <vector>

#include "image/rgb_image.hpp"

namespace vrl::commands {

enum class SketchLayout { Horizontal, Vertical, Grid };

struct PanelSketch {
    struct Panel {
        double width_mm = 0;
        double height_mm = 0;
    };
    std::vector<Panel> panels;
    SketchLayout layout = SketchLayout::Horizontal;
    uint32_t columns = 0;  // grid only
    double gap_mm = 0;
};

// Draws the set with panel `current` highlighted; nothing for fewer than two panels, a back
// margin below 30 px, an empty set or a sketch box too narrow to read.
void draw_panel_sketch(image::RgbImage& canvas, const PanelSketch& set, size_t current,
                       uint32_t back_margin_px, uint32_t offset_x, bool align_right);

}  // namespace vrl::commands
