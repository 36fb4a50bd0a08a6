#include "image/encode.hpp"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <turbojpeg.h>

#include <fmt/format.h>

#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/jpeg_error.hpp"
#include "model/errors.hpp"

namespace vrl::image {

JpegBuffer::~JpegBuffer() { tjFree(data); }

model::Status compress_jpeg(const RgbImage& img, int quality, JpegBuffer& out) {
    tjhandle tj = tjInitCompress();
    if (!tj) return model::err(tjGetErrorStr2(nullptr));
    const int rc = tjCompress2(tj, img.pixels.data(), static_cast<int>(img.width), static_cast<int>(img.stride()),
                               static_cast<int>(img.height), TJPF_RGB, &out.data, &out.size, TJSAMP_420, quality, 0);
    std::string why = rc != 0 ? tjGetErrorStr2(tj) : std::string{};
    tjDestroy(tj);
    if (rc != 0) return model::err(std::move(why));
    return model::ok_status();
}

model::Result<std::vector<uint8_t>> encode_jpeg(const RgbImage& img, int quality) {
    JpegBuffer jpeg;
    if (model::Status st = compress_jpeg(img, quality, jpeg); !st)
        return model::err(fmt::format("turbojpeg compress failed: {}", st.error()));
    return std::vector<uint8_t>(jpeg.data, jpeg.data + jpeg.size);
}

namespace {

void enc_silent(j_common_ptr, int) {}

// Only trivially destructible locals inside the setjmp frame.
bool run_encode(jpeg_compress_struct& c, detail::JpegError& e, const RgbImage& img, unsigned char** buf,
                unsigned long* size) {
    if (setjmp(e.jump)) return false;
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, buf, size);
    c.image_width = img.width;
    c.image_height = img.height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(img.row(c.next_scanline));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    return true;
}

}  // namespace

model::Result<std::string> encode_jpeg_data_url(const DecodedImage& src) {
    const RgbImage img = to_rgb(src);
    if (img.width == 0 || img.height == 0)
        return model::ImageLoadError::thumbnail_failed("image has no pixels").error();
    jpeg_compress_struct c;
    std::memset(&c, 0, sizeof c);
    detail::JpegError e;
    c.err = e.init(enc_silent);
    // Start with 128 KiB: most previews fit without the destination growing.
    unsigned long size = 128 * 1024;
    auto* const initial = static_cast<unsigned char*>(std::malloc(size));
    if (!initial) size = 0;
    unsigned char* buf = initial;
    const bool ok = run_encode(c, e, img, &buf, &size);
    jpeg_destroy_compress(&c);
    // When the destination grew, libjpeg moved to a buffer of its own and left ours to us.
    if (buf != initial) std::free(initial);
    if (!ok) {
        std::free(buf);
        return model::ImageLoadError::thumbnail_failed(e.message).error();
    }
    std::string url = "data:image/jpeg;base64,";
    url += base64_encode(std::span<const uint8_t>(buf, size));
    std::free(buf);
    return url;
}

}  // namespace vrl::image
