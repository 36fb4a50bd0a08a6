// WebP decoding with libwebp's simple API: RGB, or RGBA when the file has alpha.
#include <webp/decode.h>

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

}  // namespace

Result<DecodedImage> decode_webp(const uint8_t* data, size_t size) {
    WebPBitstreamFeatures f;
    VP8StatusCode st = WebPGetFeatures(data, size, &f);
    if (st != VP8_STATUS_OK) return err(fmt::format("WebP decoding failed: {}", webp_status(st)));
    if (f.has_animation) return err("WebP decoding failed: animated WebP is not supported");
    DecodedImage img;
    img.width = static_cast<uint32_t>(f.width);
    img.height = static_cast<uint32_t>(f.height);
    img.layout = f.has_alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8;
    if (Status s = check_image_size(img.width, img.height, img.pixel_bytes()); !s)
        return err(fmt::format("WebP decoding failed: {}", s.error()));
    // WebP sides are at most 16383, so this buffer stays below 1 GiB.
    img.data.assign(img.stride() * img.height, 0);
    const int stride = static_cast<int>(img.stride());
    const uint8_t* ok = f.has_alpha ? WebPDecodeRGBAInto(data, size, img.data.data(), img.data.size(), stride)
                                    : WebPDecodeRGBInto(data, size, img.data.data(), img.data.size(), stride);
    if (!ok) return err("WebP decoding failed: corrupt or truncated data");
    return img;
}

}  // namespace vrl::image::detail
