// JPEG decoding: TurboJPEG for the common case, libjpeg's own API for everything else.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <fmt/format.h>

#include "image/byte_order.hpp"
#include "image/decoders.hpp"
#include "image/image_limits.hpp"
#include "image/jpeg_error.hpp"

namespace vrl::image::detail {

namespace {

// Larger outputs go through the banded libjpeg path, so that a header claiming a huge size over
// a tiny file fails at the end of its data instead of after a full-size allocation.
constexpr uint64_t kTurboMaxBytes = uint64_t{768} << 20;
// Nor does TurboJPEG get an output buffer that the file's data cannot plausibly fill: a
// sequential JPEG spends at least two bits on every 8 x 8 block (512 output bytes per file byte
// at 4:2:0). Bigger claims, hostile headers above all, take the banded path, which allocates as
// rows are decoded and so fails at the end of the data. The pixels are the same on both paths.
constexpr uint64_t kTurboMaxRatio = 1024;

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

// Blocks of component c: ceil(side * samp / (max_samp * 8)), rounded up to whole MCUs as
// libjpeg's coefficient controller does; 64 coefficients of 2 bytes each.
uint64_t coefficient_bytes(uint64_t width, uint64_t height, const int* h, const int* v, int n) {
    int max_h = 1, max_v = 1;
    for (int i = 0; i < n; ++i) max_h = std::max(max_h, h[i]), max_v = std::max(max_v, v[i]);
    uint64_t total = 0;
    for (int i = 0; i < n; ++i) {
        const uint64_t wb = (width * h[i] + uint64_t(max_h) * 8 - 1) / (uint64_t(max_h) * 8);
        const uint64_t hb = (height * v[i] + uint64_t(max_v) * 8 - 1) / (uint64_t(max_v) * 8);
        total += (wb + h[i] - 1) / h[i] * h[i] * ((hb + v[i] - 1) / v[i] * v[i]) * 128;
    }
    return total;
}

uint64_t progressive_coefficient_bytes(const jpeg_decompress_struct& cinfo) {
    int h[MAX_COMPONENTS], v[MAX_COMPONENTS];
    const int n = std::min(cinfo.num_components, MAX_COMPONENTS);
    for (int i = 0; i < n; ++i) {
        h[i] = std::max(cinfo.comp_info[i].h_samp_factor, 1);
        v[i] = std::max(cinfo.comp_info[i].v_samp_factor, 1);
    }
    return coefficient_bytes(cinfo.image_width, cinfo.image_height, h, v, n);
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
    // A progressive file's coefficient buffer comes on top of the pixels; libjpeg's own pools are
    // held to the same limit (beyond it libjpeg fails instead of allocating).
    const uint64_t coefficients = cinfo.progressive_mode ? progressive_coefficient_bytes(cinfo) : 0;
    if (Status st = check_image_bytes(cinfo.image_width, cinfo.image_height, uint64_t{cinfo.image_width} * cinfo.image_height * 3 + coefficients); !st) {
        fail = st.error();
        return false;
    }
    cinfo.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(allocation_limit_bytes(), LONG_MAX));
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

std::optional<JpegFrame> jpeg_frame(const uint8_t* data, size_t size) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return std::nullopt;
    size_t pos = 2;
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF) return std::nullopt;
        const uint8_t m = data[pos + 1];
        if (m == 0xFF) { ++pos; continue; }  // fill byte
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) { pos += 2; continue; }  // no length
        if (m == 0xD9 || m == 0xDA) return std::nullopt;  // no frame before the first scan
        const size_t len = be16(data + pos + 2);
        if (len < 2) return std::nullopt;
        const bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
        if (sof) {
            const uint8_t* f = data + pos + 4;
            if (len < 8 || pos + 2 + len > size) return std::nullopt;
            const uint32_t height = be16(f + 1), width = be16(f + 3);
            const int n = f[5];
            if (n < 1 || n > MAX_COMPONENTS || len < 8 + 3 * size_t(n)) return std::nullopt;
            int h[MAX_COMPONENTS], v[MAX_COMPONENTS];
            for (int i = 0; i < n; ++i) {
                h[i] = std::max(f[7 + 3 * i] >> 4, 1);
                v[i] = std::max(f[7 + 3 * i] & 15, 1);
            }
            JpegFrame out;
            out.progressive = m == 0xC2 || m == 0xC6 || m == 0xCA || m == 0xCE;
            if (out.progressive) out.coefficient_bytes = coefficient_bytes(width, height, h, v, n);
            return out;
        }
        pos += 2 + len;
    }
    return std::nullopt;
}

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
    const uint64_t bytes = static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 3;
    if (bytes > kTurboMaxBytes || bytes / kTurboMaxRatio > size) return err("too large for one pass");
    // TurboJPEG's pools cannot be limited: a progressive file's coefficients must fit beside.
    const std::optional<JpegFrame> frame = jpeg_frame(data, size);
    if (Status st = check_image_bytes(static_cast<uint64_t>(w), static_cast<uint64_t>(h), bytes + (frame ? frame->coefficient_bytes : 0)); !st)
        return std::move(st).take_error();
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
