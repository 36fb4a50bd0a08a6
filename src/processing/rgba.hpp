#pragma once
// 8-bit RGBA pictures drawn over a sheet (the print-direction marker, logos): conversion from
// decoded images, PNG decoding from memory and Lanczos3 resampling.
#include <cstdint>
#include <span>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::processing {

// Rows top to bottom, four bytes a pixel (red, green, blue, straight alpha), no padding.
struct RgbaImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(uint32_t w, uint32_t h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}
    uint8_t* at(uint32_t x, uint32_t y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* at(uint32_t x, uint32_t y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
};

// Any decoded layout to RGBA8; images without alpha come out opaque.
RgbaImage to_rgba8(const image::DecodedImage& img);

// PNG bytes to RGBA8, through the image decoder.
model::Result<RgbaImage> decode_png_rgba(std::span<const uint8_t> png);

// Lanczos3 resampling of `src` to out_w x out_h (in premultiplied alpha, so transparent
// pixels lend no colour to the edges), computing only the window of the result that starts
// at (wx, wy) and is ww x wh: a caller drawing onto a sheet asks for just the visible part.
// The window is cut to the result's bounds.
RgbaImage resize_rgba_window(const RgbaImage& src, uint32_t out_w, uint32_t out_h, uint32_t wx, uint32_t wy,
                             uint32_t ww, uint32_t wh);

inline RgbaImage resize_rgba(const RgbaImage& src, uint32_t out_w, uint32_t out_h) {
    return resize_rgba_window(src, out_w, out_h, 0, 0, out_w, out_h);
}

// Half turn (180 degrees).
RgbaImage rotate_180(const RgbaImage& img);

}  // namespace vrl::processing
