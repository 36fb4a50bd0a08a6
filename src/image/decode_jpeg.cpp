// JPEG decoding: TurboJPEG for the common case, libjpeg's own API for everything else.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/image_limits.hpp"
#include "image/jpeg_error.hpp"

namespace vrl::image::detail {

namespace {

// Larger outputs go through the banded libjpeg path, so that a header claiming a huge size over
// a tiny file fails at the end of its data instead of after a full-size allocation.
constexpr uint64_t kTurboMaxBytes = uint64_t{768} << 20;

struct TjHandle {
    tjhandle h = nullptr;
    ~TjHandle() {
        if (h) tjDestroy(h);
    }
};

using detail::JpegError;

void on_message(j_common_ptr cinfo, int level) {
    // Data that stops before the declared pixels is an error here, not grey filler.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        JpegError::exit_jump(cinfo);
}

// Runs inside the setjmp frame: only trivially destructible locals here.
bool run_libjpeg(jpeg_decompress_struct& cinfo, JpegError& jerr, const uint8_t* data, size_t size,
                 DecodedImage& out, std::string& fail, std::vector<uint8_t>& cmyk_row) {
    if (setjmp(jerr.jump)) {
        fail = jerr.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);

    bool cmyk = false;
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        out.layout = PixelLayout::Gray8;
    } else if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        out.layout = PixelLayout::Rgb8;
        cmyk = true;
    } else {
        cinfo.out_color_space = JCS_RGB;
        out.layout = PixelLayout::Rgb8;
    }
    if (Status st = check_image_size(cinfo.image_width, cinfo.image_height, cmyk ? 4 : 3); !st) {
        fail = st.error();
        return false;
    }
    out.width = cinfo.image_width;
    out.height = cinfo.image_height;
    jpeg_start_decompress(&cinfo);
    // Adobe's writers store CMYK inverted; that is what nearly every CMYK JPEG is.
    const bool inverted = cinfo.saw_Adobe_marker;
    if (cmyk) cmyk_row.resize(static_cast<size_t>(out.width) * 4);

    RowSink sink(out);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint8_t* dst = sink.grow(1);
        JSAMPROW row = cmyk ? cmyk_row.data() : dst;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) {
            fail = "JPEG decoder returned no rows";
            return false;
        }
        if (cmyk) cmyk_to_rgb(cmyk_row.data(), dst, out.width, inverted);
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

void cmyk_to_rgb(const uint8_t* cmyk, uint8_t* rgb, size_t pixels, bool inverted) {
    for (size_t i = 0; i < pixels; ++i) {
        unsigned c = cmyk[4 * i], m = cmyk[4 * i + 1], y = cmyk[4 * i + 2], k = cmyk[4 * i + 3];
        if (!inverted) {
            c = 255 - c; m = 255 - m; y = 255 - y; k = 255 - k;
        }
        // Stored values here are "amount of white": R = (1 - C)(1 - K).
        rgb[3 * i] = static_cast<uint8_t>((c * k + 127) / 255);
        rgb[3 * i + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        rgb[3 * i + 2] = static_cast<uint8_t>((y * k + 127) / 255);
    }
}

Result<DecodedImage> decode_jpeg_turbo(const uint8_t* data, size_t size) {
    TjHandle tj;
    tj.h = tjInitDecompress();
    if (!tj.h) return err(tjGetErrorStr2(nullptr));
    int w = 0, h = 0, subsamp = 0, cs = 0;
    if (tjDecompressHeader3(tj.h, data, static_cast<unsigned long>(size), &w, &h, &subsamp, &cs) != 0)
        return err(tjGetErrorStr2(tj.h));
    if (Status st = check_image_size(static_cast<uint64_t>(w), static_cast<uint64_t>(h), 3); !st)
        return std::move(st).take_error();
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3 > kTurboMaxBytes) return err("too large for one pass");
    DecodedImage img;
    img.width = static_cast<uint32_t>(w);
    img.height = static_cast<uint32_t>(h);
    img.layout = PixelLayout::Rgb8;
    img.data.assign(img.stride() * img.height, 0);
    // Stop at the first warning: a warning makes this path fail anyway, so there is no point
    // in decoding the rest.
    if (tjDecompress2(tj.h, data, static_cast<unsigned long>(size), img.data.data(), w, w * 3, h, TJPF_RGB,
                      TJFLAG_STOPONWARNING) != 0)
        return err(tjGetErrorStr2(tj.h));
    return img;
}

Result<DecodedImage> decode_jpeg(const uint8_t* data, size_t size) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegError jerr;
    cinfo.err = jerr.init(on_message);
    DecodedImage out;
    std::string fail;
    std::vector<uint8_t> cmyk_row;
    bool ok = run_libjpeg(cinfo, jerr, data, size, out, fail, cmyk_row);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) return err(fmt::format("JPEG decoding failed: {}", fail));
    return out;
}

}  // namespace vrl::image::detail
