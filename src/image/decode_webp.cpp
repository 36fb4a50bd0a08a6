// WebP decoding with libwebp's simple API: RGB, or RGBA when the file has alpha.
#include <webp/decode.h>

#include <algorithm>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/image_limits.hpp"

namespace vrl::image::detail {

namespace {

const char* webp_status(VP8StatusCode s) {
    switch (s) {
        case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
        case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
        case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
        case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
        case VP8_STATUS_SUSPENDED: return "suspended";
        case VP8_STATUS_USER_ABORT: return "aborted";
        case VP8_STATUS_NOT_ENOUGH_DATA: return "premature end of WebP file";
        default: return "unknown error";
    }
}

// Decodes the first rows alone (libwebp's cropping), into a buffer of libwebp's own: a header
// that claims a size its data cannot fill, or a file cut short, fails here before the full-size
// buffer is allocated.
VP8StatusCode probe_first_rows(const uint8_t* data, size_t size, int width, int height) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return VP8_STATUS_INVALID_PARAM;
    config.options.use_cropping = 1;
    config.options.crop_left = 0;
    config.options.crop_top = 0;
    config.options.crop_width = std::min(width, 16);
    config.options.crop_height = std::min(height, 16);
    config.output.colorspace = MODE_RGBA;
    const VP8StatusCode st = WebPDecode(data, size, &config);
    WebPFreeDecBuffer(&config.output);
    return st;
}

}  // namespace

model::Result<DecodedImage> decode_webp(const uint8_t* data, size_t size) {
    WebPBitstreamFeatures f;
    VP8StatusCode st = WebPGetFeatures(data, size, &f);
    if (st != VP8_STATUS_OK) return model::err(fmt::format("WebP decoding failed: {}", webp_status(st)));
    if (f.has_animation) return model::err("WebP decoding failed: animated WebP is not supported");
    DecodedImage img;
    img.width = static_cast<uint32_t>(f.width);
    img.height = static_cast<uint32_t>(f.height);
    img.layout = f.has_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    if (model::Status s = check_image_size(img.width, img.height, img.pixel_bytes()); !s)
        return model::err(fmt::format("WebP decoding failed: {}", s.error()));
    // libwebp's own planes beside ours: a lossless image is decoded whole as 32-bit pixels, the
    // alpha plane of a lossy one as one byte a pixel.
    const uint64_t pixels = uint64_t{img.width} * img.height;
    const uint64_t own = f.format == 2 ? pixels * 4 : f.has_alpha ? pixels : 0;
    if (model::Status s = check_image_bytes(img.width, img.height, img.stride() * img.height + own); !s)
        return model::err(fmt::format("WebP decoding failed: {}", s.error()));
    if (VP8StatusCode p = probe_first_rows(data, size, f.width, f.height); p != VP8_STATUS_OK)
        return model::err(fmt::format("WebP decoding failed: {}", webp_status(p)));
    // WebP sides are at most 16383, so this buffer stays below 1 GiB.
    img.data.assign(img.stride() * img.height, 0);
    const int stride = static_cast<int>(img.stride());
    const uint8_t* ok = f.has_alpha ? WebPDecodeRGBAInto(data, size, img.data.data(), img.data.size(), stride)
                                    : WebPDecodeRGBInto(data, size, img.data.data(), img.data.size(), stride);
    if (!ok) return model::err("WebP decoding failed: corrupt or truncated data");
    return img;
}

}  // namespace vrl::image::detail
