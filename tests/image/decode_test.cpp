/*
 * Exercises the way from a file name and its bytes to decoded pixels, and then to 8-bit RGB. Most
 * tests build an image in memory, write it to a temporary directory, load it through
 * load_rgb_image and compare layout and samples, exactly for lossless formats and within a
 * tolerance for lossy ones. Others call the crop, conversion, size-limit and JPEG helpers
 * directly. Tests with oversized headers reset the process's memory peak just before the load and
 * read it just after, so that order must be kept.
 */
#include <gtest/gtest.h>

#include <png.h>
#include <webp/encode.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include <turbojpeg.h>

#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/decoders.hpp"
#include "image/encode.hpp"
#include "image/heif_decode.hpp"
#include "image/image_limits.hpp"
#include "image/test_files.hpp"

using namespace vrl;
using namespace vrl::image;
using vrl::test::TempDir;

namespace {

// Peak resident memory of this process in KiB since the last reset_peak_memory(). Used instead
// of a time limit to show that a bomb fails before its pixels are filled: a slow machine or
// valgrind cannot make it fail, and a decoder that fills gigabytes always does.
void reset_peak_memory() {
    // On Linux, writing 5 here sets the peak (VmHWM) back to the current resident size. Without it
    // the peak would include whatever earlier tests used.
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
    // The stream buffers the write, so a refusal by the kernel shows only after the flush. A
    // failed ASSERT returns from this helper alone; the calling test goes on but is marked as
    // failed.
    f.flush();
    ASSERT_TRUE(f) << "cannot reset the peak of /proc/self/status";
}

uint64_t peak_memory_kib() {
    std::ifstream f("/proc/self/status");
    // Looks for the line that starts with the label; stoull then skips the blanks after it and
    // stops before the unit, so the number is in KiB.
    for (std::string line; std::getline(f, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
    // The zero returned next would pass every "less than" check, so the failure has to be recorded
    // here.
    ADD_FAILURE() << "no VmHWM in /proc/self/status";
    return 0;
}

constexpr uint64_t kBombPeakKib = uint64_t{1} << 20;  // 1 GiB: the bombs below claim 4.8 GB

}  // namespace

// The table fixes the edge cases. A dot that starts the name makes no extension, so "/x/.jpg" has
// none, while "..jpg" has the stem "." and gives "jpg". A trailing slash is ignored. Only ASCII
// letters are lowered, so the two-byte letter in "b.\xC3\x84X" stays as it is, and an extension
// that is not valid UTF-8 counts as none.
TEST(FileExtension, FollowsTheLastDotOfTheFinalComponent) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"a/b/photo.JPG", "jpg"},
        {"photo.tar.Jpeg", "jpeg"},
        {"dir.png/photo", ""},
        {"/x/.jpg", ""},
        {"..", ""},
        {"a/..", ""},
        {"a/..jpg", "jpg"},
        {"photo.", ""},
        {"noext", ""},
        {"a/b.tif/", "tif"},
        {"b.\xC3\x84X", "\xC3\x84x"},
        {"b.\xFF\xFE", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
}

TEST(LoadRgbImage, JpegByExtensionCaseInsensitively) {
    TempDir dir;
    const RgbImage src = test::photo_like(64, 48);
    auto jpeg = encode_jpeg(src, 95);
    ASSERT_TRUE(jpeg.ok()) << jpeg.error();
    const std::string path = dir.file("photo.JPG");
    test::write_bytes(path, *jpeg);
    auto img = load_rgb_image(path);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->width, 64u);
    EXPECT_EQ(img->height, 48u);
    EXPECT_EQ(img->layout, PixelLayout::Rgb8);
    // Lossy, but close to the source.
    int worst = 0;
    // Takes the largest difference of a single sample, not an average, so one badly wrong spot is
    // enough to fail.
    for (size_t i = 0; i < src.pixels.size(); ++i) worst = std::max(worst, std::abs(int(src.pixels[i]) - img->data[i]));
    EXPECT_LT(worst, 40);
}

TEST(LoadRgbImage, ExtensionDecidesAndErrorsComeFromTheDecoder) {
    TempDir dir;
    // The same valid PNG (4 x 4 x 3 = 48 samples) is stored under four names, so the different
    // outcomes below come from the names alone.
    const auto png = test::make_png_spec({.width = 4,
                                          .height = 4,
                                          .color_type = PNG_COLOR_TYPE_RGB,
                                          .bit_depth = 8,
                                          .samples = std::vector<uint8_t>(48, 7)});
    test::write_bytes(dir.file("really-png.jpg"), png);
    test::write_bytes(dir.file(".jpg"), png);
    test::write_bytes(dir.file("noext"), png);
    test::write_bytes(dir.file("pic.bmp"), png);

    // The .jpg name sends PNG bytes to the JPEG decoder, and that decoder's own message must reach
    // the caller.
    auto a = load_rgb_image(dir.file("really-png.jpg"));
    ASSERT_FALSE(a.ok());
    EXPECT_NE(a.error().find("JPEG decoding failed"), std::string::npos) << a.error();
    // Neither name has an extension by the rules of file_extension, and the PNG signature inside
    // does not help.
    for (const char* name : {".jpg", "noext"}) {
        auto r = load_rgb_image(dir.file(name));
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), "The image format could not be determined") << name;
    }
    auto b = load_rgb_image(dir.file("pic.bmp"));
    ASSERT_FALSE(b.ok());
    EXPECT_NE(b.error().find("could not be determined"), std::string::npos);
    // A missing file must report the system's error and not a decoding error, although its
    // extension is a known one.
    auto missing = load_rgb_image(dir.file("missing.png"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "No such file or directory");
}

TEST(LoadRgbImage, Png16BitRgbaKeptAndAlphaDroppedOnConversion) {
    TempDir dir;
    // Four RGBA pixels. The first has alpha 0 but a colour, which shows whether the decoder or the
    // conversion blanks or premultiplies transparent pixels.
    std::vector<uint16_t> s = {65535, 0,     257 * 10, 0,  // transparent, colour kept
                               0,     32896, 65535,    65535, 1000, 2000, 3000, 40000, 257, 514, 771, 1};
    std::vector<uint8_t> bytes(s.size() * 2);
    std::memcpy(bytes.data(), s.data(), bytes.size());
    test::write_bytes(
        dir.file("deep.png"),
        test::make_png_spec(
            {.width = 2, .height = 2, .color_type = PNG_COLOR_TYPE_RGBA, .bit_depth = 16, .samples = bytes}));
    auto img = load_rgb_image(dir.file("deep.png"));
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->layout, PixelLayout::Rgba16);
    ASSERT_EQ(img->data.size(), bytes.size());
    EXPECT_EQ(img->data, bytes);  // native-endian, no gamma
    const RgbImage rgb = to_rgb(*img);
    // Looks at the first two pixels. Going from 16 to 8 bits divides by 257: 65535 gives 255, 2570
    // gives 10 and 32896 gives 128. The alpha samples are left out, even the zero one.
    EXPECT_EQ(std::vector<uint8_t>(rgb.pixels.begin(), rgb.pixels.begin() + 6),
              (std::vector<uint8_t>{255, 0, 10, 0, 128, 255}));
}

TEST(LoadRgbImage, PngGreyPaletteAndInterlaced) {
    TempDir dir;
    test::write_bytes(
        dir.file("g.png"),
        test::make_png_spec(
            {.width = 3, .height = 1, .color_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 8, .samples = {0, 100, 255}}));
    auto g = load_rgb_image(dir.file("g.png"));
    ASSERT_TRUE(g.ok()) << g.error();
    EXPECT_EQ(g->layout, PixelLayout::Gray8);
    // One grey sample becomes three equal ones, so 3 pixels give 9 bytes.
    EXPECT_EQ(to_rgb(*g).pixels, (std::vector<uint8_t>{0, 0, 0, 100, 100, 100, 255, 255, 255}));

    // The samples are palette indices. Index 1 comes first, so the second entry (40, 50, 60) has
    // to be the first pixel; a decoder that returned the indices or ignored their order would
    // fail.
    test::write_bytes(dir.file("p.png"), test::make_png_spec({.width = 2,
                                                              .height = 1,
                                                              .color_type = PNG_COLOR_TYPE_PALETTE,
                                                              .bit_depth = 8,
                                                              .samples = {1, 0},
                                                              .palette = {10, 20, 30, 40, 50, 60}}));
    auto p = load_rgb_image(dir.file("p.png"));
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->layout, PixelLayout::Rgb8);
    EXPECT_EQ(p->data, (std::vector<uint8_t>{40, 50, 60, 10, 20, 30}));

    // Neither 37 nor 23 is a multiple of 8, so the interlace passes end in partial blocks, where a
    // wrong row width would show.
    const RgbImage src = test::photo_like(37, 23);
    test::write_bytes(dir.file("i.png"), test::make_png_spec({.width = 37,
                                                              .height = 23,
                                                              .color_type = PNG_COLOR_TYPE_RGB,
                                                              .bit_depth = 8,
                                                              .interlaced = true,
                                                              .samples = src.pixels}));
    auto i = load_rgb_image(dir.file("i.png"));
    ASSERT_TRUE(i.ok()) << i.error();
    EXPECT_EQ(i->data, src.pixels);
}

TEST(LoadRgbImage, CmykJpegGoesThroughLibjpeg) {
    TempDir dir;
    // Pure cyan, pure black, white, 50% magenta.
    const std::vector<uint8_t> cmyk = {255, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 128, 0, 0};
    // Repeats the four inks as vertical stripes 4 pixels wide. The end pointer is formed by adding
    // 4 to an element's address, because for the last ink it lies one past the end of the vector
    // and must not be indexed.
    std::vector<uint8_t> big;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) big.insert(big.end(), &cmyk[((x / 4) % 4) * 4], &cmyk[((x / 4) % 4) * 4] + 4);
    test::write_bytes(dir.file("cmyk.jpg"), test::make_cmyk_jpeg_pixels(16, 16, big));
    auto img = load_rgb_image(dir.file("cmyk.jpg"));
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->layout, PixelLayout::Rgb8);
    // Reads row 8, and below the second pixel of each stripe. The 50% magenta stripe has ink 128,
    // so green is 255 - 128 = 127; the tolerance of 4 allows for the lossy coding.
    auto px = [&](int x) { return img->data.data() + (8 * 16 + x) * 3; };
    const uint8_t want[4][3] = {{0, 255, 255}, {0, 0, 0}, {255, 255, 255}, {255, 127, 255}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(px(i * 4 + 1)[c], want[i][c], 4) << i << " " << c;
}

TEST(LoadRgbImage, TruncatedAndBombFilesFailWithoutFiller) {
    TempDir dir;
    const RgbImage src = test::photo_like(256, 256);
    auto jpeg = encode_jpeg(src, 90);
    ASSERT_TRUE(jpeg.ok());
    // Half the file keeps the headers whole and ends inside the compressed data.
    std::vector<uint8_t> cut(jpeg->begin(), jpeg->begin() + jpeg->size() / 2);
    test::write_bytes(dir.file("cut.jpg"), cut);
    auto r = load_rgb_image(dir.file("cut.jpg"));
    ASSERT_FALSE(r.ok());
    // libjpeg by itself only warns at a premature end and fills the rest of the picture, so the
    // loader has to turn that warning into an error.
    EXPECT_NE(r.error().find("Premature end"), std::string::npos) << r.error();

    // The same header patched to claim 60000 x 60000, then 40000 x 40000 (under the pixel limit).
    auto patch = [&](uint16_t side) {
        std::vector<uint8_t> b = cut;
        // Searches for the baseline frame marker from just after the two-byte start marker; the
        // bound p + 9 keeps the writes up to p + 8 inside the buffer.
        for (size_t p = 2; p + 9 < b.size(); ++p)
            if (b[p] == 0xFF && b[p + 1] == 0xC0) {
                // After the marker come two length bytes and the precision, then height and width,
                // both big-endian. A side of 40000 is 0x9C40, so 0x9C goes to p + 5 and p + 7, and
                // 0x40 to p + 6 and p + 8.
                b[p + 5] = b[p + 7] = static_cast<uint8_t>(side >> 8);
                b[p + 6] = b[p + 8] = static_cast<uint8_t>(side);
                break;
            }
        return b;
    };
    for (uint16_t side : {uint16_t{60000}, uint16_t{40000}}) {
        test::write_bytes(dir.file("bomb.jpg"), patch(side));
        // Placed after the file is written, so that only the load counts towards the new peak.
        reset_peak_memory();
        auto b = load_rgb_image(dir.file("bomb.jpg"));
        EXPECT_FALSE(b.ok()) << side;
        // Failing at the end of the data, not after filling gigabytes.
        EXPECT_LT(peak_memory_kib(), kBombPeakKib) << side;
    }

    auto png = test::make_png_spec({.width = 64,
                                    .height = 64,
                                    .color_type = PNG_COLOR_TYPE_RGB,
                                    .bit_depth = 8,
                                    .samples = std::vector<uint8_t>(64 * 64 * 3, 9)});
    // IHDR width/height sit at bytes 16..23; the CRC is left wrong on purpose only for the cut file.
    std::vector<uint8_t> pcut(png.begin(), png.begin() + png.size() - 30);
    // A PNG ends with a 12-byte IEND chunk, so dropping 30 bytes also removes the checksum and
    // some data of the chunk before it.
    test::write_bytes(dir.file("cut.png"), pcut);
    EXPECT_FALSE(load_rgb_image(dir.file("cut.png")).ok());
}

TEST(LoadRgbImage, TiffStripsTilesAnd16Bit) {
    TempDir dir;
    const RgbImage src = test::photo_like(37, 21);
    test::write_bytes(dir.file("s.tif"), test::make_tiff(37, 21, 3, 8, src.pixels));
    // The tiled variant. TIFF tile sides are multiples of 16, so at 37 x 21 the right and bottom
    // tiles carry padding that must not reach the pixels.
    test::write_bytes(dir.file("t.TIFF"), test::make_tiff(37, 21, 3, 8, src.pixels, {}, true));
    for (const char* name : {"s.tif", "t.TIFF"}) {
        auto img = load_rgb_image(dir.file(name));
        ASSERT_TRUE(img.ok()) << name << ": " << img.error();
        EXPECT_EQ(img->layout, PixelLayout::Rgb8);
        EXPECT_EQ(img->data, src.pixels) << name;
    }
    std::vector<uint16_t> deep(5 * 3 * 2);
    // The largest value is 29 x 2000 + 7 = 58007, so nothing wraps, and both bytes of the samples
    // vary, which would expose swapped bytes.
    for (size_t i = 0; i < deep.size(); ++i) deep[i] = static_cast<uint16_t>(i * 2000 + 7);
    std::vector<uint8_t> bytes(deep.size() * 2);
    std::memcpy(bytes.data(), deep.data(), bytes.size());
    // Two samples per pixel at 16 bits must load as grey with alpha, with the samples in native
    // byte order.
    test::write_bytes(dir.file("d.tif"), test::make_tiff(5, 3, 2, 16, bytes));
    auto d = load_rgb_image(dir.file("d.tif"));
    ASSERT_TRUE(d.ok()) << d.error();
    EXPECT_EQ(d->layout, PixelLayout::GrayAlpha16);
    EXPECT_EQ(d->data, bytes);
}

TEST(LoadRgbImage, WebpLosslessRoundTrip) {
    TempDir dir;
    const RgbImage src = test::photo_like(19, 11);
    uint8_t* out = nullptr;
    // libwebp allocates the output and the caller frees it, so the bytes are copied to the file
    // before WebPFree. Being lossless, the result can be compared exactly.
    size_t n = WebPEncodeLosslessRGB(src.pixels.data(), 19, 11, 19 * 3, &out);
    ASSERT_GT(n, 0u);
    test::write_bytes(dir.file("w.webp"), std::vector<uint8_t>(out, out + n));
    WebPFree(out);
    auto img = load_rgb_image(dir.file("w.webp"));
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->layout, PixelLayout::Rgb8);
    EXPECT_EQ(img->data, src.pixels);
    // The name picks the WebP decoder, but the bytes have no RIFF header.
    std::vector<uint8_t> junk(100, 0x42);
    test::write_bytes(dir.file("junk.webp"), junk);
    EXPECT_FALSE(load_rgb_image(dir.file("junk.webp")).ok());
}

TEST(CropAndConvert, CropsInTheDecodedLayoutAndChecksBounds) {
    DecodedImage img;
    img.width = 4;
    img.height = 3;
    img.layout = PixelLayout::GrayAlpha8;
    // Pixel i, at column i % 4 and row i / 4, has grey value i x 10, so a value tells where it
    // came from.
    for (int i = 0; i < 12; ++i) {
        img.data.push_back(static_cast<uint8_t>(i * 10));
        img.data.push_back(255);
    }
    // Column 1, row 1, size 2 x 2 covers pixels 5, 6, 9 and 10, hence 50, 60, 90 and 100, each
    // with its alpha still beside it.
    auto c = crop_decoded(img, 1, 1, 2, 2);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->layout, PixelLayout::GrayAlpha8);
    EXPECT_EQ(c->data, (std::vector<uint8_t>{50, 255, 60, 255, 90, 255, 100, 255}));
    auto rgb = crop_to_rgb(img, 1, 1, 2, 2);
    ASSERT_TRUE(rgb.ok());
    EXPECT_EQ(rgb->pixels, (std::vector<uint8_t>{50, 50, 50, 60, 60, 60, 90, 90, 90, 100, 100, 100}));
    // Columns 3 and 4 are asked for, but the last column is 3. An empty crop is refused as well,
    // and so is one that runs below the last row.
    EXPECT_FALSE(crop_decoded(img, 3, 0, 2, 1).ok());
    EXPECT_FALSE(crop_decoded(img, 0, 0, 0, 1).ok());
    EXPECT_FALSE(crop_to_rgb(img, 0, 2, 1, 2).ok());
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, which would pass a plain "x + width <= image width"
    // test.
    EXPECT_FALSE(crop_decoded(img, 0xFFFFFFFFu, 0, 2, 1).ok());
}

TEST(CropAndConvert, FloatSamplesClampAndRound) {
    DecodedImage img;
    img.width = 2;
    img.height = 1;
    img.layout = PixelLayout::Rgb32F;
    const float v[6] = {-0.5f, 0.5f, 2.0f, 1.0f / 255.0f, 0.0f, NAN};
    img.data.resize(sizeof v);
    std::memcpy(img.data.data(), v, sizeof v);
    // Samples are clamped to 0..1, scaled by 255 and rounded: 0.5 gives 127.5 and so 128, and
    // 1/255 gives exactly 1. NaN must become 0, since casting it to an integer is undefined.
    EXPECT_EQ(to_rgb(img).pixels, (std::vector<uint8_t>{0, 128, 255, 1, 0, 0}));
}

TEST(LoadRgbImage, HeicGoesThroughTheSharedHeifDecode) {
    TempDir dir;
    const std::string path = dir.file("photo.HEIC");
    test::write_heic(path, 64, 48, {}, 6);  // orientation 6: the decode turns it upright
    // The direct decode is the expectation, so this test shows that both routes agree; it does not
    // itself assert which way round the picture is.
    auto shared = decode_heif_primary(path);
    ASSERT_TRUE(shared.ok()) << shared.error();
    auto img = load_rgb_image(path);
    ASSERT_TRUE(img.ok()) << img.error();
    EXPECT_EQ(img->width, shared->width);
    EXPECT_EQ(img->height, shared->height);
    EXPECT_EQ(img->layout, shared->layout);
    EXPECT_EQ(img->data, shared->data);
}

TEST(ImageLimits, TakesTheLargestRealWorkAndRefusesWhatCannotBeReal) {
    // A 200 x 150 cm canvas at 300 dpi, and a 600-megapixel scan.
    EXPECT_TRUE(check_image_size(24803, 18898, 3).ok());
    EXPECT_TRUE(check_image_size(30000, 20000, 3).ok());
    EXPECT_FALSE(check_image_size(60000, 60000, 3).ok());
    EXPECT_FALSE(check_image_size(0, 10, 3).ok());
    // One side is 1, but the count is still 2^32 pixels; the sides are passed as 64-bit values so
    // that nothing is cut off before the check.
    EXPECT_FALSE(check_image_size(uint64_t{1} << 32, 1, 3).ok());
    // Within the pixel limit but more bytes than the machine has.
    if (physical_memory_bytes() != 0 && physical_memory_bytes() < (uint64_t{2} << 30) * 32) {
        EXPECT_FALSE(check_image_size(46000, 46000, 32).ok());
    }
}

TEST(LoadRgbImage, PngBombIsRefusedBeforeAllocating) {
    TempDir dir;
    auto png = test::make_png_spec({.width = 64,
                                    .height = 64,
                                    .color_type = PNG_COLOR_TYPE_RGB,
                                    .bit_depth = 8,
                                    .samples = std::vector<uint8_t>(64 * 64 * 3, 9)});
    // IHDR's width and height sit at bytes 16..23; libpng checks the IHDR CRC, so fix it too.
    auto claim = [&](uint32_t side) {
        std::vector<uint8_t> b = png;
        // Writes the side big-endian into both fields, the highest byte first: i = 0 shifts by 24
        // and i = 3 by 0.
        for (int i = 0; i < 4; ++i) b[16 + i] = b[20 + i] = static_cast<uint8_t>(side >> (24 - 8 * i));
        // A PNG chunk's checksum covers its type and data but not its length: 4 + 13 = 17 bytes
        // from offset 12. It is stored right behind them, at 12 + 17 = 29.
        const uLong crc = crc32(0, b.data() + 12, 17);
        for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
        return b;
    };
    // As RGB these sides claim about 10.8 GB, 4.8 GB and 75 MB. The last is a plausible size, so
    // there the missing data must cause the failure: the file holds 64 x 193 = 12352 bytes of
    // rows, less than one row of 15001.
    for (uint32_t side : {60000u, 40000u, 5000u}) {
        test::write_bytes(dir.file("bomb.png"), claim(side));
        reset_peak_memory();
        auto r = load_rgb_image(dir.file("bomb.png"));
        ASSERT_FALSE(r.ok()) << side;
        EXPECT_NE(r.error().find("PNG decoding failed"), std::string::npos) << r.error();
        EXPECT_LT(peak_memory_kib(), kBombPeakKib) << side;
    }
}

TEST(LoadRgbImage, CutTiffAndWebpFail) {
    TempDir dir;
    const RgbImage src = test::photo_like(300, 200);
    auto tiff = test::make_tiff(300, 200, 3, 8, src.pixels);
    // The directory sits at the end of libtiff's output: keep it and cut the strips away.
    auto tiff_ok = load_rgb_image((test::write_bytes(dir.file("ok.tif"), tiff), dir.file("ok.tif")));
    ASSERT_TRUE(tiff_ok.ok()) << tiff_ok.error();
    std::vector<uint8_t> tcut(tiff.begin(), tiff.begin() + tiff.size() / 3);
    test::write_bytes(dir.file("cut.tif"), tcut);
    EXPECT_FALSE(load_rgb_image(dir.file("cut.tif")).ok());

    uint8_t* out = nullptr;
    const size_t n = WebPEncodeRGB(src.pixels.data(), 300, 200, 300 * 3, 90, &out);
    ASSERT_GT(n, 0u);
    // The first half keeps the header with the full dimensions, so the decoder starts on a picture
    // whose data runs out. It is copied before the encoder's buffer is freed.
    std::vector<uint8_t> wcut(out, out + n / 2);
    WebPFree(out);
    test::write_bytes(dir.file("cut.webp"), wcut);
    auto w = load_rgb_image(dir.file("cut.webp"));
    EXPECT_FALSE(w.ok());
}

TEST(LoadRgbImage, FifoNamedLikeAPhotoFailsInsteadOfWaiting) {
    TempDir dir;
    // One name per decoder, as each may open the file in its own way.
    for (const char* name : {"pipe.jpg", "pipe.png", "pipe.tif", "pipe.webp", "pipe.heic"}) {
        const std::string path = dir.file(name);
        // Opening a FIFO for reading normally blocks until a writer appears, and none ever does
        // here, so a loader that simply opened the path would hang the test.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << name;
        auto r = load_rgb_image(path);
        EXPECT_FALSE(r.ok()) << name;
    }
}

TEST(LoadRgbImage, BothJpegPathsGiveTheSamePixels) {
    // Large outputs, and outputs the file's bytes cannot plausibly fill (more than 1024 output
    // bytes a byte), take the banded libjpeg path instead of TurboJPEG's one pass: the pixels
    // must be the same either way, for baseline, progressive and grey files.
    const RgbImage src = test::photo_like(301, 203);
    struct Kind {
        int samp, flags;
    } kinds[] = {{TJSAMP_420, 0}, {TJSAMP_444, TJFLAG_PROGRESSIVE}, {TJSAMP_GRAY, 0}, {TJSAMP_420, TJFLAG_PROGRESSIVE}};
    for (const Kind& k : kinds) {
        tjhandle tj = tjInitCompress();
        unsigned char* out = nullptr;
        unsigned long n = 0;
        // The pitch is 301 x 3 = 903 bytes. With the output pointer null TurboJPEG allocates the
        // buffer itself, so it is released with tjFree once the bytes are copied.
        ASSERT_EQ(tjCompress2(tj, src.pixels.data(), 301, 903, 203, TJPF_RGB, &out, &n, k.samp, 88, k.flags), 0);
        const std::vector<uint8_t> bytes(out, out + n);
        tjFree(out);
        tjDestroy(tj);
        auto turbo = detail::decode_jpeg_turbo(bytes.data(), bytes.size());
        auto banded = detail::decode_jpeg(bytes.data(), bytes.size());
        ASSERT_TRUE(turbo.ok()) << turbo.error();
        ASSERT_TRUE(banded.ok()) << banded.error();
        // Both results are converted first, so the comparison is of RGB pixels even if the layouts
        // differ for the grey file.
        EXPECT_EQ(to_rgb(*banded).pixels, to_rgb(*turbo).pixels) << k.samp << " " << k.flags;
    }
    // The first 2 KiB of a 3000 x 2000 file claim 18 MB: not for the one-pass buffer.
    auto big = encode_jpeg(test::photo_like(3000, 2000), 90);
    ASSERT_TRUE(big.ok());
    // 2048 bytes may stand for at most 2048 x 1024, about 2 MB of output, far below the 18 MB
    // claimed. The exact message shows that the size rule refused it and not the missing data.
    auto cut = detail::decode_jpeg_turbo(big->data(), 2048);
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error(), "too large for one pass");
}

TEST(JpegFrame, ProgressiveCoefficientBufferAsLibjpegSizesIt) {
    auto base = encode_jpeg(test::photo_like(33, 17), 90);  // 4:2:0, three components
    ASSERT_TRUE(base.ok());
    auto f = detail::jpeg_frame(base->data(), base->size());
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(f->progressive);
    // A baseline file is decoded as it is read, so no coefficients are held for the whole image.
    EXPECT_EQ(f->coefficient_bytes, 0u);
    tjhandle tj = tjInitCompress();
    const RgbImage src = test::photo_like(33, 17);
    unsigned char* out = nullptr;
    unsigned long n = 0;
    ASSERT_EQ(tjCompress2(tj, src.pixels.data(), 33, 99, 17, TJPF_RGB, &out, &n, TJSAMP_420, 90, TJFLAG_PROGRESSIVE),
              0);
    // Reads the encoder's buffer directly, so the buffer may be freed only after this call.
    auto p = detail::jpeg_frame(out, n);
    tjFree(out);
    tjDestroy(tj);
    ASSERT_TRUE(p.has_value());
    EXPECT_TRUE(p->progressive);
    // Luma: 5 x 3 blocks rounded up to 2 x 2 MCUs -> 6 x 4; each chroma 3 x 2 blocks. 128 bytes each.
    EXPECT_EQ(p->coefficient_bytes, (6u * 4 + 2 * 3 * 2) * 128);
    // Three bytes hold the start marker and one byte more, so there is no frame to find and the
    // result must be empty.
    EXPECT_FALSE(detail::jpeg_frame(base->data(), 3).has_value());
}
