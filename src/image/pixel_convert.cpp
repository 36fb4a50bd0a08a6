/*
 * Reduces decoded images of differing layouts to three 8-bit channels per pixel. The buffer length
 * is checked against the dimensions before any sample is read, then RGB8 input is copied whole and
 * other layouts go pixel by pixel through one sample converter.
 */
#include "image/pixel_convert.hpp"

#include <cstring>
#include <new>

namespace vrl::image::intake_detail {
namespace {

// Samples are read with memcpy because p need not be aligned. Dividing by 257 maps 65535 to 255
// with rounding: 32768 gives 32896 / 257 = 128.
inline uint8_t to8(const uint8_t* p, unsigned bps) {
    if (bps == 1) return p[0];
    if (bps == 2) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<uint8_t>((uint32_t(v) + 128) / 257);
    }
    float f;
    std::memcpy(&f, p, 4);
    // The negated test also sends NaN to 0, which the cast below could not convert.
    if (!(f > 0.0f)) return 0;
    if (f >= 1.0f) return 255;
    return static_cast<uint8_t>(f * 255.0f + 0.5f);
}

}  // namespace

Result<RgbImage> to_rgb(const DecodedImage& img) {
    const unsigned ch = channels_of(img.layout), bps = bytes_per_sample(img.layout);
    const size_t pixels = static_cast<size_t>(img.width) * img.height;
    if (img.data.size() < pixels * ch * bps) return err("decoded image is shorter than its size");
    RgbImage out;
    out.width = img.width;
    out.height = img.height;
    try {
        out.pixels.resize(pixels * 3);
    } catch (const std::bad_alloc&) {
        return err("image too large to convert");
    }
    if (img.layout == PixelLayout::Rgb8) {
        std::memcpy(out.pixels.data(), img.data.data(), pixels * 3);
        return out;
    }
    const uint8_t* src = img.data.data();
    uint8_t* dst = out.pixels.data();
    const size_t step = static_cast<size_t>(ch) * bps;
    for (size_t i = 0; i < pixels; ++i, src += step, dst += 3) {
        // One or two channels mean grey, with any second channel skipped by step.
        if (ch <= 2) {
            dst[0] = dst[1] = dst[2] = to8(src, bps);
        } else {
            dst[0] = to8(src, bps);
            dst[1] = to8(src + bps, bps);
            dst[2] = to8(src + 2 * bps, bps);
        }
    }
    return out;
}

}  // namespace vrl::image::intake_detail
