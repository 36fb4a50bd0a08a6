// PNG decoding with libpng: palette and low bit depths expanded, 16-bit kept, no gamma.
#include <csetjmp>
#include <cstring>
#include <memory>

#include <png.h>

#include <fmt/format.h>

#include "image/decoders.hpp"
#include "image/image_limits.hpp"

namespace vrl::image::detail {

namespace {

// Deflate cannot compress better than about 1032:1; a header that claims more raw bytes than
// that allows for the whole file is a bomb or a truncated file.
constexpr uint64_t kMaxDeflateRatio = 1100;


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

}  // namespace

PngRows::PngRows(const uint8_t* data, size_t size) : data_(data), size_(size) {}

PngRows::~PngRows() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

bool PngRows::read_header(DecodedImage& out) {
    if (size_ < 8 || png_sig_cmp(data_, 0, 8) != 0) {
        fail_ = "not a PNG file";
        return false;
    }
    reader_ = std::make_unique<PngReader>(PngReader{data_, size_, 0, {0}});
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, reader_.get(), error_fn, warning_fn);
    if (png_) info_ = png_create_info_struct(png_);
    if (!png_ || !info_) {
        fail_ = "out of memory";
        return false;
    }
    return header_steps(out);
}

// Inside the setjmp frame: only trivially destructible locals here.
bool PngRows::header_steps(DecodedImage& out) {
    png_structp png = png_;
    png_infop info = info_;
    PngReader& reader = *reader_;
    if (setjmp(png_jmpbuf(png))) {
        fail_ = reader.message;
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
    if (model::Status st = check_image_size(w, h, out_channels * (depth == 16 ? 2u : 1u)); !st) {
        fail_ = st.error();
        return false;
    }
    // Raw (filtered) bytes as stored: one filter byte per row plus the packed samples.
    const uint64_t raw_row = (static_cast<uint64_t>(w) * raw_channels * depth + 7) / 8 + 1;
    if (raw_row * h > static_cast<uint64_t>(reader.size) * kMaxDeflateRatio) {
        fail_ = "Premature end of PNG file (image data is too short for the declared size)";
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
    passes_ = png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const unsigned channels = png_get_channels(png, info);
    const bool wide = png_get_bit_depth(png, info) == 16;
    switch (channels) {
        case 1: out.layout = wide ? PixelLayout::Gray16 : PixelLayout::Gray8; break;
        case 2: out.layout = wide ? PixelLayout::GrayAlpha16 : PixelLayout::GrayAlpha8; break;
        case 3: out.layout = wide ? PixelLayout::Rgb16 : PixelLayout::Rgb8; break;
        case 4: out.layout = wide ? PixelLayout::Rgba16 : PixelLayout::Rgba8; break;
        default: fail_ = "unsupported PNG channel count"; return false;
    }
    if (channels != out_channels) {
        fail_ = "unexpected PNG channel count";
        return false;
    }
    out.width = w;
    out.height = h;
    if (png_get_rowbytes(png, info) != out.stride()) {
        fail_ = "unexpected PNG row size";
        return false;
    }
    return true;
}

bool PngRows::read_rows(uint8_t* dst, size_t stride, uint32_t rows) {
    png_structp png = png_;
    if (setjmp(png_jmpbuf(png))) {
        fail_ = reader_->message;
        return false;
    }
    for (uint32_t i = 0; i < rows; ++i) png_read_row(png, dst + i * stride, nullptr);
    return true;
}

bool PngRows::read_image(DecodedImage& out) {
    png_structp png = png_;
    std::vector<png_bytep>& rows = row_ptrs_;
    rows.resize(out.height);
    for (uint32_t y = 0; y < out.height; ++y) rows[y] = out.data.data() + y * out.stride();
    if (setjmp(png_jmpbuf(png))) {
        fail_ = reader_->message;
        return false;
    }
    png_read_image(png, rows.data());
    return true;
}

namespace {

}  // namespace

model::Result<DecodedImage> decode_png(const uint8_t* data, size_t size) {
    PngRows png(data, size);
    DecodedImage out;
    if (!png.read_header(out)) return model::err(fmt::format("PNG decoding failed: {}", png.failure()));
    if (png.interlaced()) {
        // Interlaced passes revisit every row: the whole image is needed at once.
        out.data.assign(out.stride() * out.height, 0);
        if (!png.read_image(out)) return model::err(fmt::format("PNG decoding failed: {}", png.failure()));
    } else {
        RowSink sink(out);
        for (uint32_t y = 0; y < out.height; ++y)
            if (!png.read_rows(sink.grow(1), out.stride(), 1))
                return model::err(fmt::format("PNG decoding failed: {}", png.failure()));
    }
    // The trailing chunks are not needed; a file cut after its last row still decodes.
    return out;
}

}  // namespace vrl::image::detail
