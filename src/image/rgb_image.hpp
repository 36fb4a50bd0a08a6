#pragma once
// The one pixel type of every rendering module, and images as a decoder produced them.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vrl::image {

// 8-bit RGB, rows top to bottom, no padding (a row is exactly width * 3 bytes).
struct RgbImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;

    RgbImage() = default;
    RgbImage(uint32_t w, uint32_t h, uint8_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h * 3, fill) {}

    size_t stride() const { return static_cast<size_t>(width) * 3; }
    uint8_t* row(uint32_t y) { return pixels.data() + y * stride(); }
    const uint8_t* row(uint32_t y) const { return pixels.data() + y * stride(); }
    uint8_t* at(uint32_t x, uint32_t y) { return row(y) + static_cast<size_t>(x) * 3; }
    const uint8_t* at(uint32_t x, uint32_t y) const { return row(y) + static_cast<size_t>(x) * 3; }
};

// Pixel layouts a decoder can produce.
enum class PixelLayout {
    Gray8, GrayAlpha8, Rgb8, Rgba8,
    Gray16, GrayAlpha16, Rgb16, Rgba16,
    Rgb32F, Rgba32F,
};

inline unsigned channels_of(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray8: case PixelLayout::Gray16: return 1;
        case PixelLayout::GrayAlpha8: case PixelLayout::GrayAlpha16: return 2;
        case PixelLayout::Rgb8: case PixelLayout::Rgb16: case PixelLayout::Rgb32F: return 3;
        case PixelLayout::Rgba8: case PixelLayout::Rgba16: case PixelLayout::Rgba32F: return 4;
    }
    return 3;
}

inline unsigned bytes_per_sample(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray8: case PixelLayout::GrayAlpha8: case PixelLayout::Rgb8: case PixelLayout::Rgba8: return 1;
        case PixelLayout::Gray16: case PixelLayout::GrayAlpha16: case PixelLayout::Rgb16: case PixelLayout::Rgba16: return 2;
        case PixelLayout::Rgb32F: case PixelLayout::Rgba32F: return 4;
    }
    return 1;
}

// An image exactly as the decoder produced it. 16-bit samples are native-endian uint16_t,
// float samples native float, packed without row padding.
struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    PixelLayout layout = PixelLayout::Rgb8;
    std::vector<uint8_t> data;

    size_t pixel_bytes() const { return static_cast<size_t>(channels_of(layout)) * bytes_per_sample(layout); }
    size_t stride() const { return static_cast<size_t>(width) * pixel_bytes(); }
};

}  // namespace vrl::image
