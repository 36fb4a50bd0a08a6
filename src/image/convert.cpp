/*
 * Copies rectangles out of decoded images and converts other pixel layouts to RGB8. convert_row
 * handles one row by picking the sample type for convert_row_t; crop_to_rgb runs it over many rows
 * in parallel, and to_rgb is a crop of the full image with shortcuts for RGB8 and empty input. The
 * crops check their rectangle before touching pixels, while convert_row leaves the buffer sizes to
 * its caller.
 */
#include "image/convert.hpp"

#include <cmath>
#include <cstring>
#include <utility>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

namespace vrl::image {

namespace {

// Adding half the divisor rounds to nearest: 32896 gives 8421247 / 65535 = 128. The largest sum,
// 16744192, fits in 32 bits.
inline uint8_t from16(uint16_t v) { return static_cast<uint8_t>((v * 255u + 32767u) / 65535u); }
inline uint8_t from32f(float v) {
    if (!(v > 0.0f)) return 0;  // NaN too
    if (v >= 1.0f) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// S is the stored sample type and ch the samples per pixel. Stepping by ch passes over alpha in
// both branches, so grey with alpha reads only the grey sample. src_bytes has to be aligned for S.
template <class S, class F>
void convert_row_t(const uint8_t* src_bytes, uint8_t* dst, uint32_t n, unsigned ch, F to8) {
    const S* src = reinterpret_cast<const S*>(src_bytes);
    if (ch >= 3) {
        for (uint32_t i = 0; i < n; ++i) {
            dst[3 * i] = to8(src[ch * i]);
            dst[3 * i + 1] = to8(src[ch * i + 1]);
            dst[3 * i + 2] = to8(src[ch * i + 2]);
        }
    } else {
        for (uint32_t i = 0; i < n; ++i) dst[3 * i] = dst[3 * i + 1] = dst[3 * i + 2] = to8(src[ch * i]);
    }
}

bool inside(const DecodedImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // Widened to 64 bits before adding: x = 4294967295 with w = 2 would wrap to 1 in 32 bits and
    // pass the test.
    return w > 0 && h > 0 && uint64_t{x} + w <= img.width && uint64_t{y} + h <= img.height;
}

}  // namespace

void convert_row(PixelLayout layout, const uint8_t* src, uint8_t* dst, uint32_t n) {
    const unsigned ch = channels_of(layout);
    switch (bytes_per_sample(layout)) {
        case 1:
            if (ch == 3) {
                std::memcpy(dst, src, static_cast<size_t>(n) * 3);
                return;
            }
            convert_row_t<uint8_t>(src, dst, n, ch, [](uint8_t v) { return v; });
            return;
        case 2: convert_row_t<uint16_t>(src, dst, n, ch, from16); return;
        default: convert_row_t<float>(src, dst, n, ch, from32f); return;
    }
}

model::Result<DecodedImage> crop_decoded(const DecodedImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (!inside(img, x, y, w, h)) return model::err("Crop area is outside the image");
    DecodedImage out;
    out.width = w;
    out.height = h;
    out.layout = img.layout;
    const size_t px = img.pixel_bytes();
    out.data.resize(out.stride() * h);
    // The source advances by the full image's stride, the target by the crop's own.
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(out.data.data() + r * out.stride(), img.data.data() + (y + r) * img.stride() + x * px,
                    out.stride());
    return out;
}

model::Result<RgbImage> crop_to_rgb(const DecodedImage& img, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    if (!inside(img, x, y, w, h)) return model::err("Crop area is outside the image");
    RgbImage out(w, h);
    const size_t px = img.pixel_bytes();
    // Tasks of about 64 rows write separate rows of out, so they need no lock.
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, h, 64), [&](const tbb::blocked_range<uint32_t>& r) {
        for (uint32_t row = r.begin(); row != r.end(); ++row)
            convert_row(img.layout, img.data.data() + (y + row) * img.stride() + x * px, out.row(row), w);
    });
    return out;
}

RgbImage to_rgb(const DecodedImage& img) {
    // crop_to_rgb refuses an empty rectangle, so an empty image has to be answered here. Past this
    // point the full rectangle fits, and value() has a result to give.
    if (img.width == 0 || img.height == 0) return RgbImage(img.width, img.height);
    if (img.layout == PixelLayout::Rgb8) {
        RgbImage out;
        out.width = img.width;
        out.height = img.height;
        out.pixels = img.data;
        return out;
    }
    return std::move(crop_to_rgb(img, 0, 0, img.width, img.height)).value();
}

RgbImage to_rgb(DecodedImage&& img) {
    if (img.layout != PixelLayout::Rgb8 || img.width == 0 || img.height == 0) return to_rgb(std::as_const(img));
    RgbImage out;
    out.width = img.width;
    out.height = img.height;
    out.pixels = std::move(img.data);
    return out;
}

DecodedImage to_decoded(RgbImage img) {
    DecodedImage out;
    out.width = img.width;
    out.height = img.height;
    out.layout = PixelLayout::Rgb8;
    out.data = std::move(img.pixels);
    return out;
}

}  // namespace vrl::image
