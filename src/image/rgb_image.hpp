#pragma once
// The one pixel type of every rendering module, and images as a decoder produced them.
//
// Rules every pixel function keeps (the resampler, the wraps, markers, labels, composition):
//  - It never fails: it takes images and sizes and gives pixels. What can fail (reading a file,
//    a size too large to allocate) is checked by the caller first, with image_limits.hpp and
//    check_sheet_size, so a pixel function may allocate the sizes it is given.
//  - Coordinates and values outside the image are clamped (a line past the edge is cut, a sample
//    past the border repeats the edge); nothing writes outside the buffer.
//  - A function that changes an image's size (resample, wraps, turns) returns a new image and
//    leaves its input alone; drawing on the finished sheet (markers, labels, logos) changes the
//    sheet it is given in place, as do the in-place wraps (processing::wrap_in_place), which draw
//    the border into a frame that already holds the picture.
//  - Row loops of the large steps (resampling, conversion, the back margin, the quarter turn,
//    the TIFF strips, panels of a multi-panel export) run with oneTBB parallel_for; each output
//    row depends on the input only, so the bytes do not depend on the number of threads. The
//    drawing modules run on the calling thread.
//  - A batch runs its jobs on its own std::thread pool (commands/batch_pool.hpp), not on oneTBB
//    tasks: each job's parallel_for goes to oneTBB's shared arena, whose fixed set of threads is
//    shared by all jobs, so parallel jobs never multiply the threads.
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
    Gray8,
    GrayAlpha8,
    Rgb8,
    Rgba8,
    Gray16,
    GrayAlpha16,
    Rgb16,
    Rgba16,
    Rgb32F,
    Rgba32F,
};

inline unsigned channels_of(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray8:
        case PixelLayout::Gray16: return 1;
        case PixelLayout::GrayAlpha8:
        case PixelLayout::GrayAlpha16: return 2;
        case PixelLayout::Rgb8:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgb32F: return 3;
        case PixelLayout::Rgba8:
        case PixelLayout::Rgba16:
        case PixelLayout::Rgba32F: return 4;
    }
    return 3;
}

inline unsigned bytes_per_sample(PixelLayout l) {
    switch (l) {
        case PixelLayout::Gray8:
        case PixelLayout::GrayAlpha8:
        case PixelLayout::Rgb8:
        case PixelLayout::Rgba8: return 1;
        case PixelLayout::Gray16:
        case PixelLayout::GrayAlpha16:
        case PixelLayout::Rgb16:
        case PixelLayout::Rgba16: return 2;
        case PixelLayout::Rgb32F:
        case PixelLayout::Rgba32F: return 4;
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
