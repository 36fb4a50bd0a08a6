#pragma once
// The panel diagram: a small drawing of a multi-panel set in the bottom back margin of each
// panel's print, the panel in hand highlighted, so the prints can be told apart and hung in order.
#include <cstdint>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/records.hpp"

namespace vrl::processing {

enum class PanelDiagramLayout { Horizontal, Vertical, Grid };

struct PanelDiagram {
    struct Panel {
        double width_mm = 0;
        double height_mm = 0;
    };
    std::vector<Panel> panels;
    PanelDiagramLayout layout = PanelDiagramLayout::Horizontal;
    uint32_t columns = 0;  // grid only
    double gap_mm = 0;
};

// Draws the set with panel `current` highlighted; nothing for fewer than two panels, a back
// margin below 30 px, an empty set or a diagram box too narrow to read.
void draw_panel_diagram(image::RgbImage& canvas, const PanelDiagram& set, size_t current, uint32_t back_margin_px,
                        uint32_t offset_x, bool align_right);

// The diagram of a multi-panel configuration's panels, layout and gap.
PanelDiagram panel_diagram_of(const model::MultiPanelConfig& config);

}  // namespace vrl::processing
