#pragma once
// The print-direction marker: the linked-in arrow picture in the sheet's lower left corner,
// with optional captions giving a number for each direction.
#include <cstdint>
#include <optional>
#include <utility>

#include "image/rgb_image.hpp"
#include "processing/rgba.hpp"

namespace vrl::processing {

// The marker picture, decoded on first use and kept for the rest of the process.
const RgbaImage& decode_print_direction_marker();

// Draws the marker picture scaled to `target_width` with its top-left corner at (x, y).
// Only the part over the sheet is resampled and drawn.
void draw_marker_image(image::RgbImage& sheet, int64_t x, int64_t y, uint32_t target_width);

// Draws the marker 3 mm in from the sheet's left and bottom edges, when the back margin
// (`back_margin_px`) can hold it. `captions` (first, second): the first is written upwards
// above the marker, the second beside it, each as "< x 1.0000 >".
void draw_print_direction_marker(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t dpi,
                                 std::optional<std::pair<double, double>> captions = std::nullopt);

}  // namespace vrl::processing
