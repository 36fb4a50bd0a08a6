#pragma once
// The per-format decoders behind load_rgb_image, on bytes already in memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "image/jpeg_error.hpp"

struct png_struct_def;
struct png_info_def;

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image::detail {

// TurboJPEG's packed-RGB decode; fails on anything it cannot take as plain RGB (CMYK, warnings).
model::Result<DecodedImage> decode_jpeg_turbo(const uint8_t* data, size_t size);
// libjpeg's own API: grey, RGB/YCbCr, CMYK and YCCK. A file that ends early is an error.
model::Result<DecodedImage> decode_jpeg(const uint8_t* data, size_t size);
// libpng without gamma handling; 16-bit samples kept (native-endian).
model::Result<DecodedImage> decode_png(const uint8_t* data, size_t size);
model::Result<DecodedImage> decode_tiff(const uint8_t* data, size_t size);
model::Result<DecodedImage> decode_webp(const uint8_t* data, size_t size);

// What a JPEG's frame header (the first SOFn segment) tells about the decoder's own memory: a
// progressive file is decoded through a coefficient buffer for the whole image, 128 bytes for
// each 8 x 8 block of each component, allocated before any scan is read. None without a frame
// header before the first scan.
struct JpegFrame {
    bool progressive = false;
    uint64_t coefficient_bytes = 0;  // the progressive decoder's buffer; 0 for a sequential file
};
std::optional<JpegFrame> jpeg_frame(const uint8_t* data, size_t size);

struct JpegFileSource;

// libjpeg's own API read a few rows at a time: grey, RGB/YCbCr, CMYK and YCCK, with the size and
// memory checks of decode_jpeg. After a false return, failure() tells why (libjpeg's message).
class JpegRows {
public:
    JpegRows();
    ~JpegRows();
    JpegRows(const JpegRows&) = delete;
    JpegRows& operator=(const JpegRows&) = delete;

    // Reads the header and checks the size against the limits. `data` must outlive the reader.
    bool read_header(const uint8_t* data, size_t size);
    // The same, the data read from the open file `fd` (at its start) through a small buffer, so
    // that the file is never held whole; the caller keeps `fd` open while rows are read.
    bool read_header(int fd);
    // Starts decompressing: a progressive file's scans are all read here, into its coefficients.
    // With `release`, the coefficients' pages are handed back as the rows are read past them.
    bool start_rows();
    void release_coefficients(bool release) { release_coefficients_ = release; }
    // Before start_rows, with release: only the pixels of this rectangle will be used. The blocks
    // of a progressive file's coefficients that none of them needs are then handed back when the
    // output pass starts, and the pixels outside come out wrong.
    void use_only(uint32_t x, uint32_t y, uint32_t w, uint32_t h) { used_ = {x, y, w, h}; }
    uint32_t width() const { return cinfo_.image_width; }
    uint32_t height() const { return cinfo_.image_height; }
    uint32_t rows_read() const { return cinfo_.output_scanline; }
    bool gray() const { return gray_; }
    bool cmyk() const { return cmyk_; }
    // The next rows as the decoder gives them: 1 byte a pixel (grey), 4 (CMYK) or 3.
    bool read_raw(uint8_t* dst, size_t stride, uint32_t rows);
    // The next rows as RGB8, only pixels [x, x + w) of each.
    bool read_rgb(uint8_t* dst, size_t stride, uint32_t rows, uint32_t x, uint32_t w);
    // After the last row: the rest of the data is checked as decode_jpeg checks it.
    bool finish();
    const std::string& failure() const { return fail_; }

private:
    bool header_steps();
    static JBLOCKARRAY access_hook(j_common_ptr cinfo, jvirt_barray_ptr array, JDIMENSION start, JDIMENSION rows,
                                   boolean writable);
    void pass_over(void* array, uint32_t start, uint32_t rows, JBLOCKARRAY got);
    void drop_unused(void* array, int component);
    struct Coefficients {
        void* array;
        std::vector<uint8_t*> rows;  // where each block row was found
        uint32_t freed;              // rows below this one are handed back
    };

    jpeg_decompress_struct cinfo_;
    JpegError jerr_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<JpegFileSource> file_;
    bool release_coefficients_ = false;
    size_t page_size_ = 4096;
    JBLOCKARRAY (*access_)(j_common_ptr, jvirt_barray_ptr, JDIMENSION, JDIMENSION, boolean) = nullptr;
    std::vector<Coefficients> coefficients_;
    struct Rect {
        uint32_t x, y, w, h;
    };
    std::optional<Rect> used_;
    bool gray_ = false, cmyk_ = false, inverted_ = false;
    std::string fail_;
    std::vector<uint8_t> row_;
};

// libpng's row reader with the size checks of decode_png. After a false return, failure() tells
// why (without the "PNG decoding failed: " prefix).
struct PngReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[256];
};
class PngRows {
public:
    PngRows(const uint8_t* data, size_t size);  // data outlives the reader
    ~PngRows();
    PngRows(const PngRows&) = delete;
    PngRows& operator=(const PngRows&) = delete;

    // Size and layout into `out` (no pixels), checked against the limits.
    bool read_header(DecodedImage& out);
    bool interlaced() const { return passes_ > 1; }
    // The next rows of a plain (not interlaced) file, in the layout read_header gave.
    bool read_rows(uint8_t* dst, size_t stride, uint32_t rows);
    // All of an interlaced file into out.data (sized by the caller).
    bool read_image(DecodedImage& out);
    const std::string& failure() const { return fail_; }

private:
    bool header_steps(DecodedImage& out);
    const uint8_t* data_;
    size_t size_;
    std::unique_ptr<PngReader> reader_;
    ::png_struct_def* png_ = nullptr;
    ::png_info_def* info_ = nullptr;
    int passes_ = 1;
    std::string fail_;
    std::vector<uint8_t*> row_ptrs_;
};

class TiffMemory;

// A TIFF of plain strips (8/16-bit or float grey or RGB(A), chunky) read a strip at a time, with
// decode_tiff's checks and texts. open() fails with failure() empty for a file that is fine but not
// of that kind (tiled, palette, CMYK, ...): decode_tiff reads it whole.
class TiffRows {
public:
    TiffRows(const uint8_t* data, size_t size);  // data outlives the reader
    ~TiffRows();
    TiffRows(const TiffRows&) = delete;
    TiffRows& operator=(const TiffRows&) = delete;

    bool open(DecodedImage& header);  // size and layout, no pixels
    bool read_rows(uint8_t* dst, size_t stride, uint32_t rows);  // in the header's layout
    const std::string& failure() const { return fail_; }

private:
    const uint8_t* data_;
    size_t size_;
    std::unique_ptr<TiffMemory> t_;
    bool whole_ = false, invert_ = false;
    PixelLayout layout_ = PixelLayout::Rgb8;
    uint32_t width_ = 0, height_ = 0, rps_ = 0;
    size_t stride_ = 0;
    uint32_t strip_ = 0, strip_rows_ = 0, in_strip_ = 0;
    std::vector<uint8_t> strip_buf_;
    std::string fail_;
};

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
