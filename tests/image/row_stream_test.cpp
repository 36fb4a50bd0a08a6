// Pictures resampled as their rows arrive must be the bytes of the whole-image resampler, and a
// JPEG read row by row the pixels of the whole decode, whatever the crop, layout and threads.
#include <gtest/gtest.h>

#include <tbb/global_control.h>
#include <turbojpeg.h>

#include <cstdio>

#include <jpeglib.h>

#include <cstring>

#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/resample.hpp"
#include "image/test_files.hpp"

namespace vrl::image {
namespace {

using test::TempDir;

// A linear congruential generator whose unsigned overflow is wanted. The top byte is taken because
// the low bits of such a generator repeat after short periods. It makes w * h * 3 bytes, and
// callers with other sample layouts choose w and h to reach their byte count: 148 x 75 x 3 = 33300
// bytes fill 111 x 75 RGBA pixels.
std::vector<uint8_t> noise(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> px(size_t{w} * h * 3);
    for (auto& v : px) v = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return px;
}

// Rows of a packed image, handed over from a copy with a wider stride, a band at a time.
class MemoryRows : public RowSource {
public:
    // The bytes between rows are 0xAB, so a resampler that took rows to be packed, or read past a
    // row's end, would mix them into its result and differ from the whole-image one.
    MemoryRows(const std::vector<uint8_t>& px, uint32_t w, uint32_t h, size_t pad) : stride_(size_t{w} * 3 + pad) {
        buf_.assign(stride_ * h, 0xAB);
        for (uint32_t y = 0; y < h; ++y) std::memcpy(buf_.data() + y * stride_, px.data() + size_t{y} * w * 3, size_t{w} * 3);
    }
    // Hands out a pointer into buf_ and moves on, with no way back: an object serves one pass, and
    // the rows asked for over its life must not exceed h.
    model::Result<const uint8_t*> next_rows(uint32_t rows, size_t& stride) override {
        stride = stride_;
        const uint8_t* p = buf_.data() + done_ * stride_;
        done_ += rows;
        return p;
    }

private:
    std::vector<uint8_t> buf_;
    size_t stride_;
    size_t done_ = 0;
};

// The streamed result, written into a larger buffer at an offset; the bytes around must stay.
std::vector<uint8_t> streamed(const std::vector<uint8_t>& px, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh,
                              ResampleFilter f) {
    // The source's padding of 7 bytes and the target's of 11 differ, so using one stride in place
    // of the other would show.
    MemoryRows rows(px, sw, sh, 7);
    const size_t stride = size_t{dw} * 3 + 11;
    std::vector<uint8_t> buf(stride * (dh + 2), 0x5A);
    // One full stride and 5 bytes lie before the first row, which leaves room to notice writes
    // ahead of it. The buffer has dh + 2 strides, so the shifted last row still fits.
    uint8_t* dst = buf.data() + stride + 5;
    EXPECT_TRUE(resample_rows(rows, sw, sh, dw, dh, f, dst, stride).ok());
    std::vector<uint8_t> out(size_t{dw} * dh * 3);
    for (uint32_t y = 0; y < dh; ++y) std::memcpy(out.data() + size_t{y} * dw * 3, dst + y * stride, size_t{dw} * 3);
    for (size_t i = 0; i < stride + 5; ++i) EXPECT_EQ(buf[i], 0x5A) << "before the first row";
    // Looks at the gaps between rows only; y + 1 < dh leaves out the bytes after the last row.
    for (uint32_t y = 0; y + 1 < dh; ++y)
        for (size_t i = size_t{dw} * 3; i < stride; ++i) EXPECT_EQ(dst[y * stride + i], 0x5A) << "between rows, row " << y;
    return out;
}

TEST(ResampleRows, SameBytesAsTheWholeImageInEveryPassOrder) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        const char* what;
    } cases[] = {
        {300, 700, 300, 700, "same size: copied"},
        {333, 600, 120, 600, "width only"},
        {90, 900, 90, 301, "height only"},
        {4300, 620, 4290, 610, "both, wider than one column block"},
        {1500, 300, 3100, 640, "enlarged past one output block"},
        {5120, 40, 600, 3, "height shrinks most: vertical first"},
        {20000, 3, 5, 2, "one output needs more than a block of input"},
        {7, 1000, 3, 999, "narrow and tall, many bands"},
        {1, 1, 3, 700, "one pixel enlarged"},
    };
    uint32_t seed = 9;
    for (const Case& c : cases)
        for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Triangle}) {
            // The seed moves on with every size and filter, so no two combinations share their
            // noise.
            const auto px = noise(c.sw, c.sh, seed++);
            // The whole-image resampler gets the packed pixels and sets the expected bytes. The
            // comparison is exact: a rounding that depended on bands or blocks would fail it.
            const auto whole = resample(px.data(), c.sw, c.sh, 3, c.dw, c.dh, f);
            EXPECT_TRUE(streamed(px, c.sw, c.sh, c.dw, c.dh, f) == whole) << c.what;
        }
}

// The part's position and size are given in the scaled picture, while the source still offers its
// rows from the top. The expected bytes are cut out of one whole result, so edges of a part must
// be filtered with the input beyond them, not as if the picture ended there.
TEST(ResampleRows, APartIsThatPartOfTheWholeInEveryPassOrder) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        const char* what;
    } cases[] = {
        {300, 700, 300, 700, "same size: copied"},
        {333, 600, 120, 600, "width only"},
        {90, 900, 90, 301, "height only"},
        {4300, 620, 4290, 610, "both, wider than one column block"},
        {1500, 300, 3100, 640, "enlarged past one output block"},
        {5120, 40, 600, 3, "height shrinks most: vertical first"},
        {7, 1000, 3, 999, "narrow and tall, many bands"},
    };
    uint32_t seed = 31;
    for (const Case& c : cases) {
        // The whole, a top-left corner, the middle, and the last row and column.
        const uint32_t parts[][4] = {{0, 0, c.dw, c.dh},
                                     {0, 0, (c.dw + 1) / 2, (c.dh + 1) / 2},
                                     {c.dw / 4, c.dh / 3, c.dw / 2 + 1, c.dh / 3 + 1},
                                     {c.dw - 1, c.dh - 1, 1, 1}};
        for (ResampleFilter f : {ResampleFilter::Lanczos3, ResampleFilter::Triangle}) {
            const auto px = noise(c.sw, c.sh, seed++);
            const auto whole = resample(px.data(), c.sw, c.sh, 3, c.dw, c.dh, f);
            for (const auto& p : parts) {
                // For the 3 x 999 result, the middle part starts at column 0, row 333 and is 2
                // wide and 334 high.
                const uint32_t x = p[0], y = p[1], w = std::min(p[2], c.dw - x), h = std::min(p[3], c.dh - y);
                // A fresh source for each part, since MemoryRows can't go back to its first row.
                MemoryRows rows(px, c.sw, c.sh, 7);
                const size_t stride = size_t{w} * 3 + 11;
                std::vector<uint8_t> buf(stride * (h + 2), 0x5A);
                uint8_t* dst = buf.data() + stride + 5;
                ASSERT_TRUE(resample_rows_part(rows, c.sw, c.sh, c.dw, c.dh, x, y, w, h, f, dst, stride).ok());
                // Gathered into two flags so that a wrong part gives one message with its
                // position, not one for every byte.
                bool same = true, kept = true;
                for (uint32_t r = 0; r < h; ++r) {
                    // Row r of the part is row y + r of the whole, starting x pixels in.
                    same &= std::memcmp(dst + r * stride, whole.data() + (size_t{y + r} * c.dw + x) * 3, size_t{w} * 3) == 0;
                    for (size_t i = size_t{w} * 3; r + 1 < h && i < stride; ++i) kept &= dst[r * stride + i] == 0x5A;
                }
                for (size_t i = 0; i < stride + 5; ++i) kept &= buf[i] == 0x5A;
                // Starts right behind the last row's pixels, at h * stride + 5 + w * 3. For a part
                // of one pixel the stride is 14, the pixel takes bytes 19 to 21, and the check
                // runs from 22 to the buffer's end at 42.
                for (size_t i = size_t{h} * stride + stride + 5 - (stride - size_t{w} * 3); i < buf.size(); ++i)
                    kept &= buf[i] == 0x5A;
                EXPECT_TRUE(same) << c.what << ", part at " << x << "," << y << " of " << w << " x " << h;
                EXPECT_TRUE(kept) << c.what << ", bytes beside the part at " << x << "," << y;
            }
        }
    }
}

TEST(ResampleRows, SameBytesOnOneThread) {
    const auto px = noise(2600, 900, 3);
    // Made before the limit below exists, so this run may use as many threads as TBB allows by
    // default.
    const auto many = streamed(px, 2600, 900, 2500, 1111, ResampleFilter::Lanczos3);
    // The limit holds for as long as this object lives, here to the end of the test.
    tbb::global_control one(tbb::global_control::max_allowed_parallelism, 1);
    EXPECT_TRUE(streamed(px, 2600, 900, 2500, 1111, ResampleFilter::Lanczos3) == many);
}

// A source that fails after some rows: the failure is the result, nothing is left running.
TEST(ResampleRows, TheSourcesFailureIsTheResult) {
    struct Failing : RowSource {
        // Room for 256 rows of 100 pixels. Every successful call returns the same start, so one
        // call may ask for 256 rows at most.
        std::vector<uint8_t> row = std::vector<uint8_t>(size_t{100} * 3 * 256, 1);
        int calls = 0;
        model::Result<const uint8_t*> next_rows(uint32_t, size_t& stride) override {
            stride = 300;
            // At up to 256 rows a call, 1000 rows take at least four calls, so the third fails in
            // the middle of the work.
            if (++calls == 3) return model::err("data ends early");
            return static_cast<const uint8_t*>(row.data());
        }
    } src;
    std::vector<uint8_t> out(size_t{90} * 3 * 900);
    const model::Status st = resample_rows(src, 100, 1000, 90, 900, ResampleFilter::Lanczos3, out.data(), 270);
    ASSERT_FALSE(st.ok());
    // The source's own text has to come through unchanged, with nothing put before it.
    EXPECT_EQ(st.error(), "data ends early");
}

// Compresses at quality 88 with the given subsampling and flags. For TJPF_GRAY the samples are the
// picture's green channel, packed one byte per pixel, so the pitch changes along with the source.
test::Bytes tj_jpeg(const RgbImage& img, int subsamp, int flags, int pixel_format = TJPF_RGB) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> gray;
    const uint8_t* src = img.pixels.data();
    int pitch = static_cast<int>(img.stride());
    if (pixel_format == TJPF_GRAY) {
        gray.resize(size_t{img.width} * img.height);
        for (size_t i = 0; i < gray.size(); ++i) gray[i] = img.pixels[3 * i + 1];
        src = gray.data();
        pitch = static_cast<int>(img.width);
    }
    EXPECT_EQ(tjCompress2(tj, src, static_cast<int>(img.width), pitch, static_cast<int>(img.height), pixel_format, &buf,
                          &size, subsamp, 88, flags),
              0);
    // TurboJPEG allocated the buffer, because buf was null, so the bytes are copied out before
    // tjFree releases it.
    test::Bytes out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// A progressive file of only the first `scans` scans of libjpeg's simple progression: with its
// coefficients not all refined, the decoder smooths blocks with their neighbours' values.
test::Bytes progressive_jpeg(const RgbImage& img, J_COLOR_SPACE space, int h_samp, int v_samp, int scans) {
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    // With a null buf the library allocates the output itself and enlarges it as needed; the
    // caller has to free it.
    jpeg_mem_dest(&c, &buf, &size);
    c.image_width = img.width;
    c.image_height = img.height;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The order of these calls matters. The defaults depend on in_color_space, and
    // jpeg_set_colorspace sets the sampling factors anew, so the factors come after it. The
    // progression is built for the chosen colour space, so it comes after that too.
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, space);
    jpeg_set_quality(&c, 90, TRUE);
    // Only the first component's factors are changed. Where the other two stay at 1 x 1, as in
    // YCbCr, 2 x 2 here means 4:2:0 and 2 x 1 means 4:2:2.
    c.comp_info[0].h_samp_factor = h_samp;
    c.comp_info[0].v_samp_factor = v_samp;
    jpeg_simple_progression(&c);
    // Shortens the scan script before compression starts, so the file is complete and well formed
    // but leaves later refinements out. The min keeps a large `scans` from running past the
    // script.
    c.num_scans = std::min(c.num_scans, scans);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < img.height) {
        JSAMPROW r = const_cast<uint8_t*>(img.row(c.next_scanline));
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    // buf and size are final only once jpeg_finish_compress has run, so the copy is made after it.
    test::Bytes out(buf, buf + size);
    free(buf);
    return out;
}

TEST(OpenRgbRows, RowsAreTheWholeDecodesPixelsForEveryFormatLayoutAndCrop) {
    TempDir dir("rows");
    const RgbImage photo = test::photo_like(333, 250, 4);
    std::vector<uint8_t> cmyk(size_t{333} * 250 * 4);
    // Four bytes for each pixel, running through 0 to 250 in steps of 7, so that neighbouring
    // samples differ in every channel.
    for (size_t i = 0; i < cmyk.size(); ++i) cmyk[i] = static_cast<uint8_t>(i * 7 % 251);
    struct File {
        const char* name;
        test::Bytes bytes;
    } files[] = {
        {"baseline420.jpg", tj_jpeg(photo, TJSAMP_420, 0)},
        {"baseline444.jpg", tj_jpeg(photo, TJSAMP_444, 0)},
        {"progressive422.jpg", tj_jpeg(photo, TJSAMP_422, TJFLAG_PROGRESSIVE)},
        // Large enough that the coefficient rows read past are handed back while rows remain.
        {"progressive420.jpg", tj_jpeg(test::photo_like(1500, 1100, 6), TJSAMP_420, TJFLAG_PROGRESSIVE)},
        // Block rows much shorter than a page: those handed back share pages with the array's start.
        {"narrow-progressive422.jpg", tj_jpeg(test::photo_like(40, 900, 11), TJSAMP_422, TJFLAG_PROGRESSIVE)},
        {"narrow-progressive444.jpg", tj_jpeg(test::photo_like(72, 700, 12), TJSAMP_444, TJFLAG_PROGRESSIVE)},
        // Rows of many pages, so that the blocks left and right of a crop are handed back whole.
        {"progressive444.jpg", tj_jpeg(test::photo_like(2600, 400, 7), TJSAMP_444, TJFLAG_PROGRESSIVE)},
        {"smoothed420.jpg", progressive_jpeg(test::photo_like(2600, 400, 8), JCS_YCbCr, 2, 2, 6)},
        {"smoothed422.jpg", progressive_jpeg(test::photo_like(2400, 300, 9), JCS_YCbCr, 2, 1, 5)},
        {"smoothed-rgb.jpg", progressive_jpeg(test::photo_like(2400, 300, 10), JCS_RGB, 1, 1, 4)},
        {"grey.jpg", tj_jpeg(photo, TJSAMP_GRAY, 0, TJPF_GRAY)},
        {"cmyk.jpg", test::make_cmyk_jpeg_pixels(333, 250, cmyk)},
        {"grey16.png", test::make_png_spec({.width = 40, .height = 30, .color_type = 0, .bit_depth = 16,
                                             .samples = noise(40, 20, 8)})},
        {"rgb.png", test::make_png_spec({.width = 333, .height = 250, .color_type = 2, .bit_depth = 8,
                                         .samples = photo.pixels})},
        {"rgba-interlaced.png", test::make_png_spec({.width = 111, .height = 75, .color_type = 6, .bit_depth = 8,
                                                     .interlaced = true, .samples = noise(148, 75, 3)})},
        {"rgba.png", test::make_png_spec({.width = 111, .height = 75, .color_type = 6, .bit_depth = 8,
                                          .samples = noise(148, 75, 3)})},
        {"palette.png", test::make_png_spec({.width = 64, .height = 50, .color_type = 3, .bit_depth = 4,
                                             .samples = std::vector<uint8_t>(32 * 50, 0x12),
                                             .palette = {1, 2, 3, 200, 100, 50, 9, 9, 9}})},
        {"tiff16.tif", test::make_tiff(50, 40, 3, 16, noise(100, 40, 5))},
        {"tiff8.tif", test::make_tiff(61, 44, 3, 8, noise(61, 44, 6))},
        {"tiff-grey-alpha.tif", test::make_tiff(30, 20, 2, 8, noise(20, 20, 7))},
        {"tiff-tiled.tif", test::make_tiff(64, 48, 4, 8, noise(256, 16, 8), {}, true)},
    };
    struct Crop {
        uint32_t x, y, w, h;
    };
    for (const File& f : files) {
        const std::string path = dir.file(f.name);
        test::write_bytes(path, f.bytes);
        // The whole decode is the reference: its size has to match the row reader's, and its
        // pixels, once cropped, are the expected ones.
        auto whole = load_rgb_image(path);
        ASSERT_TRUE(whole.ok()) << f.name << ": " << whole.error();
        const uint32_t W = whole->width, H = whole->height;
        // The crops are the full picture, one nearly as wide, the last pixel, a narrow strip of
        // full height, and one off every edge. For 333 x 250 that last one starts at 114, 67 and
        // measures 111 x 83. The sizes in the table are large enough for all five to lie inside.
        for (Crop c : {Crop{0, 0, W, H}, Crop{1, H / 3, W - 2, H / 2}, Crop{W - 1, H - 1, 1, 1}, Crop{5, 0, 9, H},
                       Crop{W / 3 + 3, H / 4 + 5, W / 3, H / 3}}) {
            auto want = crop_to_rgb(*whole, c.x, c.y, c.w, c.h);
            ASSERT_TRUE(want.ok());
            // Single rows, a count that doesn't divide most heights, and more rows than many of
            // the crops have, which then come in one call.
            for (uint32_t band : {1u, 7u, 256u}) {
                // Opened anew for each crop and band, because a reader delivers its rows once,
                // from top to bottom.
                auto rows = open_rgb_rows(path);
                ASSERT_TRUE(rows.ok()) << f.name << ": " << rows.error();
                // Before a crop is set, the reader reports the size of the whole picture.
                ASSERT_EQ((*rows)->width(), W);
                ASSERT_EQ((*rows)->height(), H);
                (*rows)->crop(c.x, c.y, c.w, c.h);
                RgbImage got(c.w, c.h);
                for (uint32_t y = 0; y < c.h; y += band) {
                    // The last band may be shorter: 250 rows in bands of 7 are 35 full bands and
                    // one of 5.
                    const uint32_t n = std::min(band, c.h - y);
                    size_t stride = 0;
                    auto p = (*rows)->next_rows(n, stride);
                    ASSERT_TRUE(p.ok()) << f.name << ": " << p.error();
                    // The reader chooses its own stride, so rows are copied one by one, each
                    // before the next call asks for more.
                    for (uint32_t i = 0; i < n; ++i) std::memcpy(got.row(y + i), *p + i * stride, got.stride());
                }
                EXPECT_TRUE(got.pixels == want->pixels) << f.name << " crop " << c.x << "," << c.y << " band " << band;
            }
        }
    }
}

// Keeps the first two thirds of the bytes, the file's start included.
test::Bytes cut_at(const test::Bytes& full) { return test::Bytes(full.begin(), full.begin() + full.size() * 2 / 3); }

TEST(OpenRgbRows, AFileEndingEarlyFailsAsTheWholeDecodeFailsEvenBelowTheCrop) {
    TempDir dir("rows-cut");
    const RgbImage photo = test::photo_like(200, 300, 2);
    const test::Bytes jpeg = tj_jpeg(photo, TJSAMP_420, 0);
    const test::Bytes png = test::make_png_spec({.width = 200, .height = 300, .color_type = 2, .bit_depth = 8,
                                                 .samples = photo.pixels});
    const test::Bytes tiff = test::make_tiff(200, 300, 3, 8, photo.pixels);
    // Its directory intact, a strip in the lower half of the data overwritten.
    test::Bytes bad_strip = tiff;
    // Overwrites 64 bytes in place. The length stays the same, so the offsets stored in the file
    // still point where they did.
    std::fill(bad_strip.begin() + bad_strip.size() * 2 / 3, bad_strip.begin() + bad_strip.size() * 2 / 3 + 64, 0xFF);
    const test::Bytes progressive = tj_jpeg(photo, TJSAMP_444, TJFLAG_PROGRESSIVE);
    // A TIFF's directory comes after its strips, so the cut one fails at once, as does an empty
    // file; the others' headers are whole, so they fail with the first rows, which lie above the
    // damage (a progressive file's scans are all read with its first rows).
    struct Case {
        const char* name;
        test::Bytes bytes;
        bool fails_at_open;
    } cases[] = {
        {"cut.jpg", cut_at(jpeg), false},
        {"cut-progressive.jpg", cut_at(progressive), false},
        {"empty.jpg", {}, true},
        {"cut.png", cut_at(png), false},
        {"cut.tif", cut_at(tiff), true},
        {"bad-strip.tif", bad_strip, false},
    };
    // The message may come from opening or from the first rows, depending on the format. Whichever
    // step fails, its text must equal the one the whole decode gives for the same file.
    for (const auto& [name, cut, fails_at_open] : cases) {
        const std::string path = dir.file(name);
        test::write_bytes(path, cut);
        auto whole = load_rgb_image(path);
        ASSERT_FALSE(whole.ok()) << name;
        auto rows = open_rgb_rows(path);
        ASSERT_EQ(rows.ok(), !fails_at_open) << name;
        std::string failure = rows.ok() ? "" : rows.error();
        // Only the top 20 of 300 rows are asked for. They must still fail, so a reader can't stop
        // at the crop's lower edge and report success for a damaged file.
        if (rows.ok()) {
            (*rows)->crop(0, 0, 200, 20);
            size_t stride = 0;
            auto p = (*rows)->next_rows(20, stride);
            ASSERT_FALSE(p.ok()) << name;
            failure = p.error();
        }
        EXPECT_EQ(failure, whole.error()) << name;
    }

    // A file that doesn't exist fails at opening, again with the same text as the whole decode.
    auto missing = open_rgb_rows(dir.file("missing.jpg"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), load_rgb_image(dir.file("missing.jpg")).error());
}

}  // namespace
}  // namespace vrl::image
