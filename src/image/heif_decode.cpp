/*
 * Reads the primary image of a HEIF file through libheif: its size, its pixels or its EXIF block.
 * The three entry points each open the file anew through open_primary, so none depends on another
 * having run. decode_heif_primary chooses an interleaved RGB layout, checks the memory needed,
 * decodes, and copies the rows into a DecodedImage, rescaling samples deeper than 8 bits. The
 * libheif objects sit in unique_ptrs, so early returns release them. Errors from libheif are
 * returned as text, except that heif_exif_block answers with an empty vector.
 */
#include "image/heif_decode.hpp"

#include <libheif/heif.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <fmt/format.h>

#include "image/byte_order.hpp"
#include "image/image_limits.hpp"
#include "model/file_read.hpp"

namespace vrl::image {
namespace {

struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using ContextPtr = std::unique_ptr<heif_context, ContextDeleter>;
using HandlePtr = std::unique_ptr<const heif_image_handle, HandleDeleter>;
using ImagePtr = std::unique_ptr<const heif_image, ImageDeleter>;

// Copies the text into a string of its own, so it stays valid after the context is freed. A null
// or empty message is replaced by the numeric code.
std::string heif_message(const heif_error& e) {
    if (e.message && *e.message) return e.message;
    return fmt::format("libheif error {}", static_cast<int>(e.code));
}

// Opens the file and takes its primary image handle.
model::Result<HandlePtr> open_primary(const std::string& path, ContextPtr& ctx) {
    // libheif opens by name and would wait on a FIFO: look at what the name is first.
    auto regular = model::open_regular_file(path);
    if (!regular) return std::move(regular).take_error();
    ::close(*regular);
    // The context goes into the caller's pointer. Callers declare it before the handle, so the
    // handle is released first.
    ctx.reset(heif_context_alloc());
    if (!ctx) return model::err("libheif could not allocate a context");
    heif_error e = heif_context_read_from_file(ctx.get(), path.c_str(), nullptr);
    if (e.code != heif_error_Ok) return model::err(heif_message(e));
    heif_image_handle* h = nullptr;
    e = heif_context_get_primary_image_handle(ctx.get(), &h);
    if (e.code != heif_error_Ok || !h) return model::err(heif_message(e));
    return HandlePtr(h);
}

}  // namespace

model::Result<std::pair<uint32_t, uint32_t>> heif_primary_size(const std::string& path) {
    ContextPtr ctx;
    auto handle = open_primary(path, ctx);
    if (!handle) return std::move(handle).take_error();
    // Taken from the handle, so no pixels are decoded.
    const int w = heif_image_handle_get_width(handle->get());
    const int h = heif_image_handle_get_height(handle->get());
    if (w <= 0 || h <= 0) return model::err("HEIF image has no image size");
    return std::pair<uint32_t, uint32_t>{static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
}

model::Result<DecodedImage> decode_heif_primary(const std::string& path) {
    ContextPtr ctx;
    auto handle = open_primary(path, ctx);
    if (!handle) return std::move(handle).take_error();

    const bool alpha = heif_image_handle_has_alpha_channel(handle->get()) != 0;
    const int luma_bits = heif_image_handle_get_luma_bits_per_pixel(handle->get());
    // Anything above 8 bits is requested as 16-bit little-endian samples, which the loop at the
    // end reads with le16.
    const bool deep = luma_bits > 8;
    heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                              : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);

    // The size is judged from the header before libheif decodes anything: its planes (up to three
    // samples a pixel), the interleaved image it converts them to, and our copy of that.
    const uint64_t w0 = static_cast<uint64_t>(std::max(heif_image_handle_get_width(handle->get()), 0));
    const uint64_t h0 = static_cast<uint64_t>(std::max(heif_image_handle_get_height(handle->get()), 0));
    const uint64_t sample = deep ? 2 : 1;
    const uint64_t pixel = (alpha ? 4 : 3) * sample;
    // This check comes first because the byte count in the next one is a plain product that very
    // large sides could overflow. For 8-bit RGB that count is 2 * 3 + 3 = 9 bytes a pixel, so 4000
    // x 3000 needs 108,000,000 bytes.
    if (model::Status st = check_image_size(w0, h0, pixel); !st) return std::move(st).take_error();
    if (model::Status st = check_image_bytes(w0, h0, w0 * h0 * (2 * pixel + (alpha ? 4 : 3) * sample)); !st)
        return std::move(st).take_error();

    // If this allocation fails, the null pointer makes libheif use its default options.
    std::unique_ptr<heif_decoding_options, OptionsDeleter> opts(heif_decoding_options_alloc());
    if (opts) opts->ignore_transformations = 0;  // rotation, mirror and clean aperture are applied

    heif_image* raw = nullptr;
    heif_error e = heif_decode_image(handle->get(), &raw, heif_colorspace_RGB, chroma, opts.get());
    if (e.code != heif_error_Ok || !raw) return model::err(heif_message(e));
    ImagePtr img(raw);

    // Asked again from the decoded image, because its plane is what gets copied below.
    const int w = heif_image_get_width(img.get(), heif_channel_interleaved);
    const int h = heif_image_get_height(img.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(img.get(), heif_channel_interleaved, &stride);
    if (w <= 0 || h <= 0 || !plane) return model::err("libheif returned no image plane");

    DecodedImage out;
    out.width = static_cast<uint32_t>(w);
    out.height = static_cast<uint32_t>(h);
    out.layout =
        deep ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16) : (alpha ? PixelLayout::Rgba8 : PixelLayout::Rgb8);
    // Width and layout have to be set before this call. The plane's own stride may be larger
    // through padding, but a smaller one would make the copy read past a row.
    const size_t row_bytes = out.stride();
    if (stride < 0 || static_cast<size_t>(stride) < row_bytes) return model::err("libheif returned a short image row");
    try {
        out.data.resize(row_bytes * out.height);
    } catch (const std::bad_alloc&) {
        return model::err(fmt::format("image of {} x {} pixels is too large to allocate", w, h));
    }

    // Rows are copied one by one, since the source stride may include padding that the output does
    // not have.
    if (!deep) {
        for (uint32_t y = 0; y < out.height; ++y)
            std::memcpy(out.data.data() + y * row_bytes, plane + static_cast<size_t>(y) * stride, row_bytes);
        return out;
    }

    // Stretch the stored bit depth (10 or 12 bits) to the full 16-bit range of our samples.
    int bits = heif_image_get_bits_per_pixel_range(img.get(), heif_channel_interleaved);
    // A range outside 9 to 16 is treated as full 16 bits, for which the scaling below changes
    // nothing.
    if (bits <= 8 || bits > 16) bits = 16;
    const uint32_t maxval = (1u << bits) - 1u;
    const size_t samples = static_cast<size_t>(out.width) * channels_of(out.layout);
    for (uint32_t y = 0; y < out.height; ++y) {
        const uint8_t* src = plane + static_cast<size_t>(y) * stride;
        uint16_t* dst = reinterpret_cast<uint16_t*>(out.data.data() + y * row_bytes);
        for (size_t i = 0; i < samples; ++i) {
            uint32_t v = le16(src + 2 * i);
            if (v > maxval) v = maxval;
            // Adding maxval / 2 rounds to nearest. With 10 bits, 512 becomes (512 * 65535 + 511) /
            // 1023 = 32800 and 1023 becomes 65535. Capping v at maxval keeps the result within 16
            // bits, and even 65535 * 65535 + 32767 fits uint32_t.
            dst[i] = static_cast<uint16_t>((v * 65535u + maxval / 2) / maxval);
        }
    }
    return out;
}

std::vector<uint8_t> heif_exif_block(const std::string& path) {
    ContextPtr ctx;
    auto handle = open_primary(path, ctx);
    if (!handle) return {};
    heif_item_id id = 0;
    // Room for one ID is passed, so only the first Exif block is considered.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle->get(), "Exif", &id, 1) < 1) return {};
    const size_t size = heif_image_handle_get_metadata_size(handle->get(), id);
    // The least useful item is the 4-byte offset plus an 8-byte TIFF header; the upper limit of 64
    // MiB bounds the allocation. This minimum also keeps item.size() - 4 below from wrapping.
    if (size < 4 + 8 || size > (64u << 20)) return {};
    std::vector<uint8_t> item(size);
    if (heif_image_handle_get_metadata(handle->get(), id, item.data()).code != heif_error_Ok) return {};

    // The item starts with a big-endian offset from its fifth byte to the TIFF header; some
    // writers get it wrong, so fall back to looking for the header near the start.
    auto is_tiff_header = [&](size_t at) {
        if (at + 8 > item.size()) return false;
        const uint8_t* p = item.data() + at;
        return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
               (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
    };
    const uint32_t offset = be32(item.data());
    size_t start = 0;
    // An offset of 0 puts the header at byte 4; an offset of 6, leaving room for an "Exif\0\0"
    // prefix, puts it at byte 10.
    if (offset <= item.size() - 4 && is_tiff_header(4 + size_t(offset))) {
        start = 4 + size_t(offset);
    } else {
        bool found = false;
        for (size_t at = 0; at < 64 && at + 8 <= item.size(); ++at) {
            if (is_tiff_header(at)) {
                start = at;
                found = true;
                break;
            }
        }
        if (!found) return {};
    }
    // Everything before the header is dropped, so the block begins with its byte-order letters,
    // where reset_orientation expects them.
    return std::vector<uint8_t>(item.begin() + static_cast<std::ptrdiff_t>(start), item.end());
}

}  // namespace vrl::image
