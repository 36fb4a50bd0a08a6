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

// The rectangle of a sheet_w x sheet_h sheet that draw_print_direction_marker may change (a little
// larger than the ink); nullopt when it draws nothing.
struct MarkerArea {
    uint32_t x = 0, y = 0, width = 0, height = 0;
};
std::optional<MarkerArea> print_direction_marker_area(uint32_t sheet_w, uint32_t sheet_h, uint32_t back_margin_px,
                                                      uint32_t dpi,
                                                      std::optional<std::pair<double, double>> captions = std::nullopt);

// For a crosswise print: draws the marker where draw_print_direction_marker puts it on the sheet
// turned a quarter clockwise, into `sheet` itself, turned back. image::SheetRows::turned(sheet)
// then reads the pixels of a turned copy with the marker drawn on it, and no such copy is made.
void draw_print_direction_marker_turned(image::RgbImage& sheet, uint32_t back_margin_px, uint32_t dpi,
                                        std::optional<std::pair<double, double>> captions = std::nullopt);

}  // namespace vrl::processing
