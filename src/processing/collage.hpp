#pragma once
// Composes a collage: background colour or photograph, then every placed image in zIndex
// order with its shadow, frame, rotation and opacity. Knows nothing of wraps or files.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "image/rgb_view.hpp"
#include "model/records.hpp"
#include "processing/hex_color.hpp"  // parse_collage_color

namespace vrl::processing {

using Rgb = std::array<uint8_t, 3>;

struct CollageBackground {
    std::optional<std::string> color;
    std::optional<std::string> image_path;  // background photograph, left out when it cannot be read
    double pos_x = 0.5;
    double pos_y = 0.5;
    double scale = 1.0;
};

// Never fails: items whose source cannot be obtained are left out.
image::RgbImage render_collage(const std::vector<model::CollageItem>& items, double canvas_width_mm,
                               double canvas_height_mm, const CollageBackground& background, double dpi, bool preview,
                               uint32_t source_limit);

// A print's collage drawn into `canvas` (a face of at least 1 x 1, such as the picture's place in
// the sheet), the same pixels render_collage gives at that size.
void render_collage_into(const image::RgbView& canvas, const std::vector<model::CollageItem>& items,
                         const CollageBackground& background, double dpi);

// Pixel size of a collage canvas at `dpi`, or an error text when it cannot be allocated.
model::Result<std::pair<uint32_t, uint32_t>> collage_canvas_size(double width_mm, double height_mm, double dpi);

}  // namespace vrl::processing
