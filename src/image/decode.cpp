/*
 * Turns image files or bytes into pixels, either whole or as bands of RGB8 rows. load_rgb_image
 * picks the decoder by file extension, decode_bytes by the first bytes of the content; both try
 * the turbo JPEG decoder before the slower path. open_rgb_rows gives a reader instead: JPEG, plain
 * PNG and plain TIFF are decoded band by band, and the rest is decoded whole and wrapped by
 * rows_of_decoded. The band readers only move forward, pass over rows outside the rectangle in x_,
 * y_, w_ and h_, and return pointers into two alternating buffers.
 */
#include "image/decode.hpp"

#include <algorithm>
#include <new>

#include <unistd.h>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <fmt/format.h>

#include "image/convert.hpp"
#include "image/decoded_rows.hpp"
#include "image/decoders.hpp"
#include "image/file_bytes.hpp"
#include "image/heif_decode.hpp"
#include "image/image_header.hpp"
#include "image/page_buffer.hpp"
#include "model/file_read.hpp"
#include "model/path_text.hpp"
#include "model/utf8.hpp"

namespace vrl::image {

namespace {

// bytes may hold the file's content if the caller has already read it; with null the file is read
// here into own, which must outlive the decoder call. The extension alone decides, so a PNG named
// .jpg goes to the JPEG decoder and gets that decoder's error.
model::Result<DecodedImage> decode_by_extension(const std::string& path, const std::string& ext,
                                                const std::vector<uint8_t>* bytes) {
    const std::optional<ImageFormat> kind = format_of_extension(ext);
    if (!kind) {
        if (ext.empty()) return model::err("The image format could not be determined");
        return model::err(fmt::format("The image format could not be determined from the extension \".{}\"", ext));
    }
    // Handled before the file is read, because this decoder takes the path and not the bytes.
    if (*kind == ImageFormat::Heic) return decode_heif_primary(path);

    std::vector<uint8_t> own;
    if (!bytes) {
        auto r = read_file_bytes(path);
        if (!r) return model::err(r.error());
        own = std::move(r).value();
        bytes = &own;
    }
    const uint8_t* d = bytes->data();
    const size_t n = bytes->size();
    switch (*kind) {
        case ImageFormat::Jpeg: return detail::decode_jpeg(d, n);
        case ImageFormat::Png: return detail::decode_png(d, n);
        case ImageFormat::Tiff: return detail::decode_tiff(d, n);
        case ImageFormat::WebP: return detail::decode_webp(d, n);
        case ImageFormat::Heic: break;
    }
    return model::err("The image format could not be determined");
}

// JPEG rows straight from libjpeg, two buffers of rows taking turns; their pages count as rows
// are written to them, so the first band grows as a progressive file's coefficients go back. The
// file is read through a small buffer as the decoder asks for it.
class JpegRgbRows final : public RgbRows {
public:
    // Takes over the descriptor: from here on the destructor closes it, also when start fails.
    explicit JpegRgbRows(int fd) : fd_(fd) {}
    ~JpegRgbRows() override { ::close(fd_); }
    JpegRgbRows(const JpegRgbRows&) = delete;
    JpegRgbRows& operator=(const JpegRgbRows&) = delete;
    // Has to succeed before next_rows is called. The rectangle begins as the whole image; width_
    // and height_ keep the full size, which the row stride and the reading of the tail depend on.
    bool start() {
        if (!jpeg_.read_header(fd_)) return false;
        jpeg_.release_coefficients(true);
        width_ = w_ = jpeg_.width();
        height_ = h_ = jpeg_.height();
        return true;
    }
    const std::string& failure() const { return jpeg_.failure(); }

    // The returned pointer stays good through the next call and is overwritten by the one after
    // it, because the two slots alternate. The bands asked for should add up to exactly h_ rows,
    // since the end of the rectangle is recognised by an equal row count.
    model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) override {
        try {
            // Decompression starts with the first rows asked for, after the caller has made its
            // buffers: a progressive file's coefficients then come on top of memory already counted.
            if (!started_) {
                // The rectangle is passed on once, before decompression starts; a change after the
                // first call would not reach the decoder.
                jpeg_.use_only(x_, y_, w_, h_);
                if (!jpeg_.start_rows()) return failed();
                started_ = true;
            }
            // Rows above the rectangle are decoded and dropped.
            while (jpeg_.rows_read() < y_) {
                // With y_ = 150 this drops 64, 64 and 22 rows. They land in the slot that the
                // wanted rows then overwrite, and a width of 1 keeps the conversion of grey and
                // CMYK rows short.
                const uint32_t n = std::min<uint32_t>(64, y_ - jpeg_.rows_read());
                if (!read(n, 0, 1, stride)) return failed();
            }
            if (!read(rows, x_, w_, stride)) return failed();
            // Worked out before the tail is read, because read_into sets offset_ again for those
            // rows.
            const uint8_t* out = slot_[turn_].data() + offset_;
            turn_ ^= 1;
            // After the rectangle's last row, the rest of the file as decode_jpeg reads it.
            if (jpeg_.rows_read() == uint64_t{y_} + h_) {
                // A buffer of its own, so the tail does not overwrite the band about to be
                // returned. An error in the tail fails this last call although its own rows were
                // decoded.
                PageBuffer rest;
                while (jpeg_.rows_read() < height_) {
                    const uint32_t n = std::min<uint32_t>(64, height_ - jpeg_.rows_read());
                    size_t unused = 0;
                    if (!read_into(rest, n, 0, 1, unused)) return failed();
                }
                if (!jpeg_.finish()) return failed();
            }
            return out;
        } catch (const std::bad_alloc&) {
            return model::err("Not enough memory to decode the image");
        }
    }

private:
    model::Error failed() const { return model::err(fmt::format("JPEG decoding failed: {}", jpeg_.failure())); }
    bool read(uint32_t rows, uint32_t x, uint32_t w, size_t& stride) { return read_into(slot_[turn_], rows, x, w, stride); }
    bool read_into(PageBuffer& buf, uint32_t rows, uint32_t x, uint32_t w, size_t& stride) {
        // Plain RGB rows are kept whole (no copy); the rectangle starts x pixels in.
        const bool whole = !jpeg_.gray() && !jpeg_.cmyk();
        // For an image 4000 pixels wide and x = 10, plain RGB gives a stride of 12000 and an
        // offset of 30. Grey and CMYK rows are converted for the rectangle only, so their stride
        // is w * 3 and the offset 0.
        stride = whole ? static_cast<size_t>(width_) * 3 : static_cast<size_t>(w) * 3;
        buf.reserve(stride * rows);
        offset_ = whole ? static_cast<size_t>(x) * 3 : 0;
        return whole ? jpeg_.read_raw(buf.data(), stride, rows) : jpeg_.read_rgb(buf.data(), stride, rows, x, w);
    }

    int fd_;
    detail::JpegRows jpeg_;
    PageBuffer slot_[2];
    unsigned turn_ = 0;
    bool started_ = false;
    size_t offset_ = 0;  // bytes from a row's start to the rectangle's first pixel
};

// The full failure text of each row reader.
std::string failure_text(const detail::PngRows& r) { return fmt::format("PNG decoding failed: {}", r.failure()); }
// Passed on without a prefix; the overloads let NativeRgbRows report either reader's failure
// through the same call.
std::string failure_text(const detail::TiffRows& r) { return r.failure(); }

// Rows of a plain PNG or TIFF from its library, converted to RGB8 a band at a time (RGB8 rows
// kept as read).
template <class Reader>
class NativeRgbRows final : public RgbRows {
public:
    // The reader was built on pointers into bytes. Moving a vector hands over its heap block
    // without relocating it, so those pointers stay good once bytes_ owns the block.
    NativeRgbRows(std::vector<uint8_t> bytes, DecodedImage header, std::unique_ptr<Reader> png)
        : bytes_(std::move(bytes)), layout_(header), png_(std::move(png)) {
        width_ = w_ = layout_.width;
        height_ = h_ = layout_.height;
    }

    // Works like the JPEG version: the result lives in the buffers of the current turn and lasts
    // through the next call, and the bands have to add up to h_ for the tail to be read.
    model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) override {
        try {
            const size_t native = layout_.stride();
            std::vector<uint8_t>& raw = raw_[turn_];
            // Buffers only grow, so bands of equal size allocate just on the first use of each
            // slot.
            if (raw.size() < native * std::max(rows, 1u)) raw.resize(native * std::max(rows, 1u));
            // Rows above the rectangle are decoded and dropped; so are those below it, after its
            // last row, so that a file cut there fails as decode_png fails.
            while (done_ < y_) {
                // Limited to the band size because raw holds no more rows than that: with y_ = 100
                // and bands of 64, the drops are 64 and 36.
                const uint32_t n = std::min(rows, y_ - done_);
                if (!png_->read_rows(raw.data(), native, n)) return failed();
                done_ += n;
            }
            if (!png_->read_rows(raw.data(), native, rows)) return failed();
            done_ += rows;
            // Rows are read at full width, so the rectangle begins x_ pixels into each of them.
            const uint8_t* first = raw.data() + static_cast<size_t>(x_) * layout_.pixel_bytes();
            const uint8_t* out = first;
            stride = native;
            // RGB8 is returned in place with the full row's stride. Other layouts are packed into
            // rgb: with 4-byte pixels, a width of 1000 and w_ = 200, rows are 4000 bytes apart in
            // raw and 600 in rgb.
            if (layout_.layout != PixelLayout::Rgb8) {
                stride = static_cast<size_t>(w_) * 3;
                std::vector<uint8_t>& rgb = rgb_[turn_];
                if (rgb.size() < stride * rows) rgb.resize(stride * rows);
                tbb::parallel_for(tbb::blocked_range<uint32_t>(0, rows, 16), [&](const tbb::blocked_range<uint32_t>& r) {
                    for (uint32_t i = r.begin(); i != r.end(); ++i)
                        convert_row(layout_.layout, first + i * native, rgb.data() + i * stride, w_);
                });
                out = rgb.data();
            }
            turn_ ^= 1;
            if (done_ == uint64_t{y_} + h_) {
                // A separate row buffer, because out may point into raw. Reading one row at a time
                // keeps the memory for the tail small.
                std::vector<uint8_t> rest(native);
                for (; done_ < height_; ++done_)
                    if (!png_->read_rows(rest.data(), native, 1)) return failed();
            }
            return out;
        } catch (const std::bad_alloc&) {
            return model::err("Not enough memory to decode the image");
        }
    }

private:
    model::Error failed() const { return model::err(failure_text(*png_)); }

    // Declared before png_ so that it is destroyed after it; the reader points into these bytes
    // for its whole life.
    std::vector<uint8_t> bytes_;
    DecodedImage layout_;  // size and layout only
    std::unique_ptr<Reader> png_;
    std::vector<uint8_t> raw_[2], rgb_[2];
    unsigned turn_ = 0;
    uint32_t done_ = 0;
};

}  // namespace

// Returns an empty string for a missing extension or one that is not valid UTF-8, which callers
// treat as an unknown format. Only A to Z are lowered, so "JPG" becomes "jpg" while the bytes of
// multi-byte characters stay as they are.
std::string file_extension(std::string_view path) {
    std::optional<std::string> ext = model::path_extension(path);
    if (!ext || !model::is_valid_utf8(*ext)) return {};
    for (char& c : *ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return *ext;
}

model::Result<DecodedImage> decode_bytes(const uint8_t* data, size_t size) {
    // At most 12 bytes are looked at, and fewer when the data is shorter. Content recognised as
    // something other than the four formats below, HEIC included, ends in the error.
    const std::optional<ImageFormat> f = format_of_content(data, std::min<size_t>(size, 12));
    if (f == ImageFormat::Jpeg) {
        auto turbo = detail::decode_jpeg_turbo(data, size);
        if (turbo) return turbo;
        // Decodes again from the start, so a file the turbo decoder refuses still gets a second
        // chance, or else a proper message.
        return detail::decode_jpeg(data, size);
    }
    if (f == ImageFormat::Png) return detail::decode_png(data, size);
    if (f == ImageFormat::Tiff) return detail::decode_tiff(data, size);
    if (f == ImageFormat::WebP) return detail::decode_webp(data, size);
    return model::err("The image format could not be determined");
}

// Running out of memory in a decoder is turned into an ordinary error here, so callers need not
// catch bad_alloc for it.
model::Result<DecodedImage> load_rgb_image(const std::string& path) {
    try {
        const std::string ext = file_extension(path);
        if (ext == "jpg" || ext == "jpeg") {
            auto bytes = read_file_bytes(path);
            if (bytes) {
                auto img = detail::decode_jpeg_turbo(bytes->data(), bytes->size());
                if (img) return img;
                // TurboJPEG reports nothing of its own; the decoder below gives the message.
                return decode_by_extension(path, ext, &bytes.value());
            }
        }
        // Also reached when reading the JPEG failed: the second attempt inside then supplies the
        // read error.
        return decode_by_extension(path, ext, nullptr);
    } catch (const std::bad_alloc&) {
        return model::err("Not enough memory to decode the image");
    }
}

// Chooses by extension like load_rgb_image, but opens formats that can be read in order without
// holding all their pixels. Header errors show up here, pixel errors of the band readers only in
// next_rows.
model::Result<std::unique_ptr<RgbRows>> open_rgb_rows(const std::string& path) {
    try {
        const std::string ext = file_extension(path);
        if (format_of_extension(ext) == ImageFormat::Jpeg) {
            auto fd = model::open_regular_file(path);
            if (!fd) return std::move(fd).take_error();
            std::unique_ptr<JpegRgbRows> rows;
            // If make_unique throws, no object exists whose destructor would close the descriptor,
            // so it is closed by hand before the exception goes on to the outer handler.
            try {
                rows = std::make_unique<JpegRgbRows>(*fd);
            } catch (const std::bad_alloc&) {
                ::close(*fd);
                throw;
            }
            if (!rows->start()) return model::err(fmt::format("JPEG decoding failed: {}", rows->failure()));
            return std::unique_ptr<RgbRows>(std::move(rows));
        }
        if (format_of_extension(ext) == ImageFormat::Png) {
            auto bytes = read_file_bytes(path);
            if (!bytes) return std::move(bytes).take_error();
            // Points into bytes without owning them, so both move into NativeRgbRows together or
            // the reader is dropped while bytes is still here.
            auto png = std::make_unique<detail::PngRows>(bytes->data(), bytes->size());
            DecodedImage header;
            if (!png->read_header(header)) return model::err(fmt::format("PNG decoding failed: {}", png->failure()));
            if (!png->interlaced())
                return std::unique_ptr<RgbRows>(
                    std::make_unique<NativeRgbRows<detail::PngRows>>(std::move(bytes).value(), std::move(header),
                                                                     std::move(png)));
            // Interlaced passes revisit every row: decoded whole, as decode_png does.
            png.reset();
            auto img = detail::decode_png(bytes->data(), bytes->size());
            if (!img) return std::move(img).take_error();
            return rows_of_decoded(std::move(img).value());
        }
        if (format_of_extension(ext) == ImageFormat::Tiff) {
            auto bytes = read_file_bytes(path);
            if (!bytes) return std::move(bytes).take_error();
            auto tiff = std::make_unique<detail::TiffRows>(bytes->data(), bytes->size());
            DecodedImage header;
            if (tiff->open(header))
                return std::unique_ptr<RgbRows>(std::make_unique<NativeRgbRows<detail::TiffRows>>(
                    std::move(bytes).value(), std::move(header), std::move(tiff)));
            // open returning false has two meanings: with a text the file is broken and the call
            // fails, without one the layout just cannot be read in rows and the full decoder takes
            // over.
            if (!tiff->failure().empty()) return model::err(tiff->failure());
            // Tiled, palette, CMYK and the like: decoded whole, as decode_tiff does.
            tiff.reset();
            auto img = detail::decode_tiff(bytes->data(), bytes->size());
            if (!img) return std::move(img).take_error();
            return rows_of_decoded(std::move(img).value());
        }
        // WebP, HEIC and unknown extensions come here; for the unknown ones this produces the
        // error message.
        auto img = load_rgb_image(path);
        if (!img) return std::move(img).take_error();
        return rows_of_decoded(std::move(img).value());
    } catch (const std::bad_alloc&) {
        return model::err("Not enough memory to decode the image");
    }
}

}  // namespace vrl::image
