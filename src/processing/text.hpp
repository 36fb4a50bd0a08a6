#pragma once
// One line of text drawn with the font linked into the program (Roboto Regular).
#include <array>
#include <cstdint>
#include <string_view>

#include "image/rgb_image.hpp"

namespace vrl::processing {

using Rgb = std::array<uint8_t, 3>;

// Font metrics the layout is built on (font units): the text height h spans ascender to
// descender, so one font unit is h / 2400 pixels.
inline constexpr float kFontAscender = 1900.0f;
inline constexpr float kFontDescender = -500.0f;

// Texts taller than this are not drawn: no sheet could hold them, and the rasteriser's
// coordinates stay far inside their range.
inline constexpr float kMaxTextHeight = 1'000'000.0f;

// Draws `text` (UTF-8) with its pen starting at x and its ascender line at y, `height` pixels
// from ascender to descender. Each covered pixel becomes old * (1 - a) + a * color.
// Whatever falls outside the image is clipped.
void draw_text(image::RgbImage& img, float x, float y, std::string_view text, float height, Rgb color);

// Width in pixels the pen travels for `text` (advances plus pair kerning), rounded up;
// 0 for an empty text.
uint32_t measure_text_width(std::string_view text, float height);

// A window onto a larger virtual image: pixel (ox + i, oy + j) of the virtual image is
// pixel (i, j) of `img`. Lets a caller render only the visible part of a huge label.
struct TextTarget {
    image::RgbImage* img = nullptr;
    int64_t ox = 0;
    int64_t oy = 0;
};

// draw_text into a window; coordinates are those of the virtual image.
void draw_text(TextTarget target, float x, float y, std::string_view text, float height, Rgb color);

// Unrounded pen travel, as draw_text moves its pen.
float text_advance(std::string_view text, float height);

}  // namespace vrl::processing
