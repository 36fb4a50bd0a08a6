#pragma once
// The per-format decoders behind load_rgb_image, on bytes already in memory.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image::detail {

// TurboJPEG's packed-RGB decode; fails on anything it cannot take as plain RGB (CMYK, warnings).
Result<DecodedImage> decode_jpeg_turbo(const uint8_t* data, size_t size);
// libjpeg's own API: grey, RGB/YCbCr, CMYK and YCCK. A file that ends early is an error.
Result<DecodedImage> decode_jpeg(const uint8_t* data, size_t size);
// libpng without gamma handling; 16-bit samples kept (native-endian).
Result<DecodedImage> decode_png(const uint8_t* data, size_t size);
Result<DecodedImage> decode_tiff(const uint8_t* data, size_t size);
Result<DecodedImage> decode_webp(const uint8_t* data, size_t size);

// What a JPEG's frame header (the first SOFn segment) tells about the decoder's own memory: a
// progressive file is decoded through a coefficient buffer for the whole image, 128 bytes for
// each 8 x 8 block of each component, allocated before any scan is read. None without a frame
// header before the first scan.
struct JpegFrame {
    bool progressive = false;
    uint64_t coefficient_bytes = 0;  // the progressive decoder's buffer; 0 for a sequential file
};
std::optional<JpegFrame> jpeg_frame(const uint8_t* data, size_t size);

// `pixels` CMYK quadruples to RGB triples; `inverted` for Adobe-style CMYK (0 = full ink).
void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels, bool inverted);

// Rows are appended in bands so that a file ending early fails before the declared size is
// touched; the vector only reserves (no page is written) until rows arrive.
class RowSink {
public:
    RowSink(DecodedImage& img) : img_(img) { img_.data.reserve(img_.stride() * img_.height); }
    uint8_t* grow(uint32_t rows) {
        size_t old = img_.data.size();
        img_.data.resize(old + img_.stride() * rows);
        return img_.data.data() + old;
    }

private:
    DecodedImage& img_;
};

}  // namespace vrl::image::detail
