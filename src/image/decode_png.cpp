// PNG decoding with libpng: palette and low bit depths expanded, 16-bit kept, no gamma.
#include <csetjmp>
#include <cstring>

#include <png.h>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/image_limits.hpp"

namespace vrl::image::detail {

namespace {

// Deflate cannot compress better than about 1032:1; a header that claims more raw bytes than
// that allows for the whole file is a bomb or a truncated file.
constexpr uint64_t kMaxDeflateRatio = 1100;

struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[256];
};

void read_fn(png_structp png, png_bytep out, png_size_t n) {
    auto* r = static_cast<PngReader*>(png_get_io_ptr(png));
    if (r->size - r->pos < n) png_error(png, "Premature end of PNG file");
    std::memcpy(out, r->data + r->pos, n);
    r->pos += n;
}

[[noreturn]] void error_fn(png_structp png, png_const_charp msg) {
    auto* r = static_cast<PngReader*>(png_get_error_ptr(png));
    std::snprintf(r->message, sizeof r->message, "%s", msg);
    png_longjmp(png, 1);
}

void warning_fn(png_structp, png_const_charp) {}

bool run_libpng(png_structp png, png_infop info, PngReader& reader, DecodedImage& out, std::string& fail,
                std::vector<png_bytep>& rows) {
    if (setjmp(png_jmpbuf(png))) {
        fail = reader.message;
        return false;
    }
    png_set_read_fn(png, &reader, read_fn);
    // Our own size rule decides, not libpng's default cap of one million pixels a side.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_read_info(png, info);

    const int color = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const unsigned raw_channels = png_get_channels(png, info);
    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // The size is judged from the header alone: png_read_update_info below already allocates
    // libpng's row buffers (two rows) and clears one of them.
    const unsigned out_channels = color == PNG_COLOR_TYPE_PALETTE ? (trns ? 4u : 3u)
                                  : (color & PNG_COLOR_MASK_ALPHA) ? raw_channels
                                                                   : raw_channels + (trns ? 1u : 0u);
    if (Status st = check_image_size(w, h, out_channels * (depth == 16 ? 2u : 1u)); !st) {
        fail = st.error();
        return false;
    }
    // Raw (filtered) bytes as stored: one filter byte per row plus the packed samples.
    const uint64_t raw_row = (static_cast<uint64_t>(w) * raw_channels * depth + 7) / 8 + 1;
    if (raw_row * h > static_cast<uint64_t>(reader.size) * kMaxDeflateRatio) {
        fail = "Premature end of PNG file (image data is too short for the declared size)";
        return false;
    }

    if (color == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (color == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (depth == 16) {
        const uint16_t probe = 1;
        uint8_t first;
        std::memcpy(&first, &probe, 1);
        if (first == 1) png_set_swap(png);  // PNG is big-endian; samples are kept native
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const unsigned channels = png_get_channels(png, info);
    const bool wide = png_get_bit_depth(png, info) == 16;
    switch (channels) {
        case 1: out.layout = wide ? PixelLayout::Gray16 : PixelLayout::Gray8; break;
        case 2: out.layout = wide ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8; break;
        case 3: out.layout = wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8; break;
        case 4: out.layout = wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8; break;
        default: fail = "unsupported PNG channel count"; return false;
    }
    if (channels != out_channels) {
        fail = "unexpected PNG channel count";
        return false;
    }
    out.width = w;
    out.height = h;
    if (png_get_rowbytes(png, info) != out.stride()) {
        fail = "unexpected PNG row size";
        return false;
    }
    if (passes > 1) {
        // Interlaced passes revisit every row: the whole image is needed at once.
        out.data.assign(out.stride() * h, 0);
        rows.resize(h);
        for (uint32_t y = 0; y < h; ++y) rows[y] = out.data.data() + y * out.stride();
        png_read_image(png, rows.data());
    } else {
        RowSink sink(out);
        for (uint32_t y = 0; y < h; ++y) png_read_row(png, sink.grow(1), nullptr);
    }
    // The trailing chunks are not needed; a file cut after its last row still decodes.
    return true;
}

}  // namespace

Result<DecodedImage> decode_png(const uint8_t* data, size_t size) {
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return err("PNG decoding failed: not a PNG file");
    PngReader reader{data, size, 0, {0}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, error_fn, warning_fn);
    if (!png) return err("PNG decoding failed: out of memory");
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return err("PNG decoding failed: out of memory");
    }
    DecodedImage out;
    std::string fail;
    std::vector<png_bytep> rows;
    bool ok = run_libpng(png, info, reader, out, fail, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) return err(fmt::format("PNG decoding failed: {}", fail));
    return out;
}

}  // namespace vrl::image::detail
