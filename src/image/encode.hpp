#pragma once
// JPEG output: print files through TurboJPEG, preview data URLs through libjpeg.
#include <cstdint>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

class SheetRows;

// JPEG bytes in TurboJPEG's own buffer, released with it.
struct JpegBuffer {
    unsigned char* data = nullptr;
    unsigned long size = 0;
    JpegBuffer() = default;
    JpegBuffer(const JpegBuffer&) = delete;
    JpegBuffer& operator=(const JpegBuffer&) = delete;
    ~JpegBuffer();
};

// TurboJPEG at 4:2:0 and the given quality into `out`; the error is TurboJPEG's own text.
model::Status compress_jpeg(const RgbImage& img, int quality, JpegBuffer& out);

// The same bytes as compress_jpeg of the image the rows make. A turned sheet goes through libjpeg
// with TurboJPEG's settings, a band of rows at a time, the next band turned on the other cores
// while one is encoded; a sheet as it is goes to TurboJPEG.
model::Status compress_jpeg(const SheetRows& rows, int quality, JpegBuffer& out);

// 4:2:0, the given quality passed on unchanged, the library's default JFIF header (density
// patched later by set_jpeg_dpi). Error: "turbojpeg compress failed: {}".
model::Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& img, int quality);

// "data:image/jpeg;base64,..." of the image at quality 75, whatever the source format.
// Error: "Failed to generate thumbnail: {}".
model::Result<std::string> encode_jpeg_data_url(const DecodedImage& img);

}  // namespace vrl::image
