/*
 * Tests how image files become an information record, its JSON reply and reduced JPEG previews,
 * using files built in memory. The fixture gives each test a folder of its own, put stores the
 * built bytes there, and the returned path goes to the function under test. Metadata blocks are
 * built separately and spliced into a JPEG right after its start marker, so one picture serves
 * many cases; TIFFs are assembled whole, directory by directory. Preview tests read the dimensions
 * back out of the returned data URLs.
 */
#include "commands/image_load.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "image/exif_reader.hpp"
#include "image/heic_convert.hpp"
#include "image/intake_fixtures.hpp"

namespace vrl::commands {
namespace {

using test::Bytes;
using test::TiffBuilder;
namespace fs = std::filesystem;

// Each test gets its own temporary folder, also as TMPDIR for the HEIC conversion folder.
class ImageLoad : public ::testing::Test {
protected:
    void SetUp() override {
        // Copied into a string before setenv runs, because the pointer from getenv may no longer
        // be valid once the variable changes.
        if (const char* old = std::getenv("TMPDIR")) old_tmp_ = old;
        dir_ = std::make_unique<test::TempDir>();
        setenv("TMPDIR", dir_->path.c_str(), 1);
    }
    void TearDown() override {
        // Restored before the folder goes, so TMPDIR never names a folder that has been removed. A
        // variable that was unset is unset again, not left as an empty text.
        if (old_tmp_) setenv("TMPDIR", old_tmp_->c_str(), 1);
        else unsetenv("TMPDIR");
        dir_.reset();
    }
    // Equal names give the same path: loops that write "r.jpg" or "scan.tif" each time rely on the
    // new content replacing that of the case before.
    std::string put(const std::string& name, const Bytes& bytes) const {
        const std::string p = dir_->file(name);
        test::write_bytes(p, bytes);
        return p;
    }
    std::unique_ptr<test::TempDir> dir_;
    std::optional<std::string> old_tmp_;
};

// Builds an EXIF block from numerator and denominator pairs, so {144, 2} means 72. An argument
// without a value leaves its tag out altogether, which lets a case tell a missing tag from a zero
// one. The maker text is written in every case.
Bytes exif_block(std::optional<std::pair<uint32_t, uint32_t>> x, std::optional<std::pair<uint32_t, uint32_t>> y,
                 std::optional<uint16_t> unit = std::nullopt, std::optional<uint16_t> color_space = std::nullopt) {
    TiffBuilder b;
    if (x) b.rational(TiffBuilder::Ifd0, image::ExifTag::XResolution, x->first, x->second);
    if (y) b.rational(TiffBuilder::Ifd0, image::ExifTag::YResolution, y->first, y->second);
    if (unit) b.shorts(TiffBuilder::Ifd0, image::ExifTag::ResolutionUnit, {*unit});
    b.ascii(TiffBuilder::Ifd0, 0x010F, "Camera maker");
    if (color_space) b.shorts(TiffBuilder::ExifIfd, image::ExifTag::ColorSpace, {*color_space});
    return b.build();
}

Bytes app1(const Bytes& block) { return test::segment(0xE1, test::exif_payload(block)); }
// Units as JFIF defines them: 0 gives an aspect ratio only, 1 dots per inch, 2 dots per
// centimetre.
Bytes jfif(uint8_t units, uint16_t xd, uint16_t yd) { return test::segment(0xE0, test::jfif_payload(units, xd, yd)); }

// A plain baseline TIFF (libtiff reads it) with optional resolution and thumbnail directory.
struct TiffThumb {
    Bytes jpeg;
    std::optional<uint32_t> length;  // overrides the real length
    std::optional<uint32_t> offset;  // overrides the real offset
};
Bytes make_tiff(uint32_t w, uint32_t h, std::optional<uint32_t> dpi,
                const std::optional<TiffThumb>& thumb = std::nullopt) {
    TiffBuilder b;
    Bytes px(size_t(w) * h * 3);
    for (uint32_t yy = 0; yy < h; ++yy)
        for (uint32_t xx = 0; xx < w; ++xx) test::gradient_pixel(xx, yy, w, h, &px[(size_t(yy) * w + xx) * 3]);
    // Pixels and thumbnail are stored first because the directory entries below need their
    // offsets. All rows form one strip, whose byte count is w * h * 3: 12 x 10 pixels give 360.
    const uint32_t strip = b.blob(px);
    uint32_t thumb_at = 0;
    if (thumb) thumb_at = b.blob(thumb->jpeg);
    b.longs(TiffBuilder::Ifd0, 256, {w});
    b.longs(TiffBuilder::Ifd0, 257, {h});
    b.shorts(TiffBuilder::Ifd0, 258, {8, 8, 8});
    b.shorts(TiffBuilder::Ifd0, 259, {1});
    b.shorts(TiffBuilder::Ifd0, 262, {2});
    b.longs(TiffBuilder::Ifd0, 273, {strip});
    b.shorts(TiffBuilder::Ifd0, 277, {3});
    b.longs(TiffBuilder::Ifd0, 278, {h});
    b.longs(TiffBuilder::Ifd0, 279, {uint32_t(px.size())});
    // Without a dpi none of the three tags is written, so the reader has to report 0 by itself.
    // The unit 2 means inches, so the number needs no conversion.
    if (dpi) {
        b.rational(TiffBuilder::Ifd0, image::ExifTag::XResolution, *dpi, 1);
        b.rational(TiffBuilder::Ifd0, image::ExifTag::YResolution, *dpi, 1);
        b.shorts(TiffBuilder::Ifd0, image::ExifTag::ResolutionUnit, {2});
    }
    b.shorts(TiffBuilder::Ifd0, 284, {1});
    if (thumb) {
        // The overrides change only what the directory claims; the thumbnail's bytes stay whole in
        // the file. A reader that turns the thumbnail down therefore does so because of the
        // claimed offset or length.
        b.longs(TiffBuilder::Ifd1, image::ExifTag::JpegInterchangeFormat, {thumb->offset.value_or(thumb_at)});
        b.longs(TiffBuilder::Ifd1, image::ExifTag::JpegInterchangeFormatLength,
                {thumb->length.value_or(uint32_t(thumb->jpeg.size()))});
    }
    return b.build();
}

TEST_F(ImageLoad, ResolutionFromExifAndJfif) {
    // The encoder's own APP0 segment is taken out, so the only density in a file is the one its
    // case puts in.
    const Bytes base = test::strip_app0(test::make_jpeg(40, 30));
    std::vector<Bytes> many;
    // Filler segments that probe how far the search for a density goes: after 31 of them the JFIF
    // segment is the 32nd and still counts, after 32 it is the 33rd and is no longer found.
    for (int i = 0; i < 31; ++i) many.push_back(test::segment(0xE3, Bytes{1, 2, 3}));
    std::vector<Bytes> too_many = many;
    too_many.push_back(test::segment(0xE3, Bytes{1}));
    auto with = [&](std::vector<Bytes> segs) { return test::insert_after_soi(base, segs); };
    // Takes the list by value, so many and too_many stay as they are for other rows.
    auto plus = [](std::vector<Bytes> a, const Bytes& b) {
        a.push_back(b);
        return a;
    };
    // Has the marker of a JFIF segment but another signature. The search must step over it and go
    // on to the real one behind it.
    const Bytes not_jfif = test::segment(0xE0, Bytes{'J', 'F', 'X', 'X', 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});

    // EXIF wins when it gives both axes. With one axis only, a JFIF density replaces both (96 and
    // 96), and without JFIF the known axis stays beside a 0 (300 and 0). A zero JFIF density on
    // one axis voids both, and a zero EXIF denominator counts as unknown, not as a division.
    // Centimetres are converted: 118 * 2.54 = 299.72.
    struct Case {
        const char* what;
        Bytes file;
        double dpi_x, dpi_y;
    } cases[] = {
        {"exif wins over jfif", with({jfif(1, 72, 72), app1(exif_block({{300, 1}}, {{300, 1}}))}), 300, 300},
        {"exif in centimetres", with({app1(exif_block({{118, 1}}, {{118, 1}}, 3))}), 118 * 2.54, 118 * 2.54},
        {"exif inches stays", with({app1(exif_block({{72, 1}}, {{144, 2}}, 2))}), 72, 72},
        {"jfif dots per cm", with({jfif(2, 118, 118)}), 299.72, 299.72},
        {"jfif aspect only", with({jfif(0, 118, 118)}), 0, 0},
        {"jfif dots per inch", with({jfif(1, 300, 150)}), 300, 150},
        {"jfif zero density", with({jfif(1, 300, 0)}), 0, 0},
        {"jfif after 31 segments", with(plus(many, jfif(1, 200, 200))), 200, 200},
        {"jfif after 32 segments", with(plus(too_many, jfif(1, 200, 200))), 0, 0},
        {"non-jfif app0 skipped", with({not_jfif, jfif(1, 90, 90)}), 90, 90},
        {"partial exif, no jfif", with({app1(exif_block({{300, 1}}, std::nullopt))}), 300, 0},
        {"partial exif, jfif replaces both", with({jfif(1, 96, 96), app1(exif_block({{300, 1}}, std::nullopt))}), 96,
         96},
        {"zero denominator", with({app1(exif_block({{300, 0}}, {{300, 0}}))}), 0, 0},
        {"nothing", base, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto info = read_image_info(put("r.jpg", c.file));
        ASSERT_TRUE(info) << info.error();
        EXPECT_DOUBLE_EQ(info->dpi_x, c.dpi_x);
        EXPECT_DOUBLE_EQ(info->dpi_y, c.dpi_y);
        // The inserted segments stand before the frame header, so the size must still be found
        // behind up to 33 of them.
        EXPECT_EQ(info->width, 40u);
        EXPECT_EQ(info->height, 30u);
    }
}

TEST_F(ImageLoad, ColourSpaceText) {
    // Only the values 1 and 0xFFFF give a name. The 2 is treated like a missing tag: the text says
    // that sRGB is assumed, and no profile name is claimed.
    struct Case {
        std::optional<uint16_t> cs;
        std::string color_space;
        std::optional<std::string> icc;
    } cases[] = {
        {1, "sRGB", "sRGB IEC61966-2.1"},
        {0xFFFF, "Uncalibrated", "Uncalibrated"},
        {2, "sRGB (assumed)", std::nullopt},
        {std::nullopt, "sRGB (assumed)", std::nullopt},
    };
    for (const Case& c : cases) {
        const Bytes f =
            test::insert_after_soi(test::make_jpeg(8, 8), {app1(exif_block({{72, 1}}, {{72, 1}}, 2, c.cs))});
        auto info = read_image_info(put("c.jpg", f));
        ASSERT_TRUE(info);
        EXPECT_EQ(info->color_space, c.color_space);
        EXPECT_EQ(info->icc_profile_name, c.icc);
    }
    // A name with the number of the sRGB standard is shortened to "sRGB" even when more text
    // follows; an unrelated name passes through unchanged.
    EXPECT_EQ(normalize_color_space_name("IEC61966-2-1 something"), "sRGB");
    EXPECT_EQ(normalize_color_space_name("Adobe RGB"), "Adobe RGB");
}

TEST_F(ImageLoad, FormatsAndSizes) {
    const Bytes exif = exif_block({{200, 1}}, {{200, 1}}, 2, 1);
    // The format text follows the extension in any letter case, while width and height come from
    // the content: a PNG named .jpg reports "JPEG" and still gets its 21 x 13. The file name keeps
    // its spelling.
    struct Case {
        std::string name;
        Bytes file;
        std::string format;
        uint32_t w, h;
        double dpi;
    } cases[] = {
        {"IMG.JPG", test::make_jpeg(33, 17), "JPEG", 33, 17, 0},
        {"a.jpeg", test::make_jpeg(5, 6), "JPEG", 5, 6, 0},
        {"a.png", test::make_png(21, 13), "PNG", 21, 13, 0},
        {"exif.png", test::make_png(21, 13, false, exif), "PNG", 21, 13, 200},
        {"png-named.jpg", test::make_png(21, 13), "JPEG", 21, 13, 0},  // content decides the header reader
        {"a.webp", test::make_webp(19, 11, exif), "WebP", 19, 11, 200},
        {"a.TIF", make_tiff(12, 10, 240), "TIFF", 12, 10, 240},
        {"a.tiff", make_tiff(12, 10, std::nullopt), "TIFF", 12, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string p = put(c.name, c.file);
        auto info = read_image_info(p);
        ASSERT_TRUE(info) << info.error();
        EXPECT_EQ(info->format, c.format);
        EXPECT_EQ(info->width, c.w);
        EXPECT_EQ(info->height, c.h);
        EXPECT_EQ(info->dpi_x, c.dpi);
        EXPECT_EQ(info->file_size_bytes, c.file.size());
        EXPECT_EQ(info->file_name, c.name);
        EXPECT_EQ(info->path, p);
        EXPECT_EQ(info->bit_depth, 8u);
        // Reading the information makes no thumbnail; the field stays empty, and the generate
        // functions further down supply the pictures.
        EXPECT_EQ(info->thumbnail_data_url, "");
    }
}

TEST_F(ImageLoad, ErrorTexts) {
    const std::string missing = dir_->file("missing.bmp");
    EXPECT_EQ(read_image_info(missing).error(), "File not found: " + missing);  // before the extension
    EXPECT_EQ(read_image_info(put("scan.bmp", Bytes{1})).error(),
              "Unsupported format: bmp. Supported: JPEG, PNG, TIFF, WebP, HEIC");
    // The extension is put in lower case beyond ASCII too, so Ä must become ä in the message.
    EXPECT_EQ(read_image_info(put("SCAN.ÄBC", Bytes{1})).error(),
              "Unsupported format: äbc. Supported: JPEG, PNG, TIFF, WebP, HEIC");
    EXPECT_EQ(read_image_info(put("noext", Bytes{1})).error(),
              "Unsupported format: . Supported: JPEG, PNG, TIFF, WebP, HEIC");
    // A leading dot starts a hidden file's name and not an extension, so ".jpg" is refused just
    // like "noext", with an empty extension in the text.
    EXPECT_EQ(read_image_info(put(".jpg", Bytes{1})).error(),
              "Unsupported format: . Supported: JPEG, PNG, TIFF, WebP, HEIC");
    for (const char* name : {"junk.jpg", "junk.png", "junk.webp", "junk.tif"}) {
        SCOPED_TRACE(name);
        auto r = read_image_info(put(name, Bytes(64, 'z')));
        ASSERT_FALSE(r);
        // Only the prefix is compared, since the rest depends on the decoder that failed.
        EXPECT_EQ(r.error().rfind("Failed to read image: ", 0), 0u) << r.error();
    }
    // A JPEG that stops before its frame header.
    const Bytes j = test::make_jpeg(8, 8);
    auto r = read_image_info(put("cut.jpg", Bytes(j.begin(), j.begin() + 20)));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("Failed to read image: ", 0), 0u);
}

TEST_F(ImageLoad, FileNameAndOrderInformation) {
    const std::string order = "order=A-1001|item=3|customer=Muster|size=600x400";
    const Bytes commented =
        test::insert_after_soi(test::make_jpeg(8, 8), {test::segment(0xFE, Bytes(order.begin(), order.end()))});
    auto a = read_image_info(put("wzk-2024-ab12c-pos3-60x40-photo.jpg", commented));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->plenwick_order, "A-1001");  // the file's own text comes first
    EXPECT_EQ(a->plenwick_customer, "Muster");
    EXPECT_EQ(a->plenwick_width, 600u);

    // Without a text in the file the name is taken apart: the order is put in capitals, pos3 gives
    // item 3, and 60x40 is multiplied by ten to 600 x 400. A name holds no customer, so that field
    // stays without a value.
    auto b = read_image_info(put("wzk-2024-ab12c-pos3-60x40-photo.jpg", test::make_jpeg(8, 8)));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->plenwick_order, "WZK-2024-AB12C");
    EXPECT_EQ(b->plenwick_item, "3");
    EXPECT_EQ(b->plenwick_customer, std::nullopt);
    EXPECT_EQ(b->plenwick_width, 600u);
    EXPECT_EQ(b->plenwick_height, 400u);

    // These bytes are not valid UTF-8, which a Linux file name may contain. The image still loads,
    // but the name is replaced by "unknown" and yields no order fields.
    auto c = read_image_info(put("\xff\xfe.jpg", test::make_jpeg(8, 8)));
    ASSERT_TRUE(c) << c.error();
    EXPECT_EQ(c->file_name, "unknown");
    EXPECT_EQ(c->plenwick_order, std::nullopt);
    EXPECT_EQ(c->plenwick_width, std::nullopt);
}

TEST_F(ImageLoad, ReplyKeysInOrder) {
    const std::string order = "order=A-1001|item=3|customer=Muster|size=600x400";
    const Bytes f = test::insert_after_soi(
        test::make_jpeg(40, 30),
        {test::segment(0xFE, Bytes(order.begin(), order.end())), app1(exif_block({{300, 1}}, {{300, 1}}, 2, 1))});
    const std::string p = put("shot.jpg", f);
    auto reply = load_image(p);
    ASSERT_TRUE(reply);
    // Compared as a whole text, because the order of the keys and the number style are part of the
    // reply: densities carry a decimal (300.0), pixel counts do not.
    EXPECT_EQ(*reply,
              "{\"path\":\"" + p +
                  "\",\"width\":40,\"height\":30,\"dpiX\":300.0,\"dpiY\":300.0,"
                  "\"colorSpace\":\"sRGB\",\"iccProfileName\":\"sRGB IEC61966-2.1\",\"bitDepth\":8,\"fileSizeBytes\":" +
                  std::to_string(f.size()) +
                  ",\"format\":\"JPEG\",\"fileName\":\"shot.jpg\",\"thumbnailDataUrl\":\"\","
                  "\"plenwickOrder\":\"A-1001\",\"plenwickItem\":\"3\",\"plenwickCustomer\":\"Muster\","
                  "\"plenwickWidth\":600,\"plenwickHeight\":400}");
    // Unknown densities are sent as 0.0, while a missing profile name or order field is sent as
    // null; the keys themselves stay in the reply.
    auto none = load_image(put("plain.png", test::make_png(4, 4)));
    ASSERT_TRUE(none);
    EXPECT_NE(none->find("\"dpiX\":0.0,\"dpiY\":0.0,\"colorSpace\":\"sRGB (assumed)\",\"iccProfileName\":null"),
              std::string::npos);
    EXPECT_NE(none->find("\"plenwickOrder\":null,\"plenwickItem\":null,\"plenwickCustomer\":null,"
                         "\"plenwickWidth\":null,\"plenwickHeight\":null}"),
              std::string::npos);
    // load_image hands on the error text of read_image_info unchanged.
    EXPECT_EQ(load_image(dir_->file("gone.jpg")).error(), "File not found: " + dir_->file("gone.jpg"));
}

// Path, format, file size and name must describe the HEIC file itself, while picture size,
// density, colour space and order text come from its converted copy. The metadata written here
// therefore has to survive the conversion.
TEST_F(ImageLoad, HeicAnswersForItselfWithTheConvertedContent) {
    TiffBuilder b;
    b.rational(TiffBuilder::Ifd0, image::ExifTag::XResolution, 72, 1);
    b.rational(TiffBuilder::Ifd0, image::ExifTag::YResolution, 72, 1);
    b.ascii(TiffBuilder::Ifd0, image::ExifTag::ImageDescription, "order=7|item=1|customer=Z|size=300x200");
    b.shorts(TiffBuilder::ExifIfd, image::ExifTag::ColorSpace, {1});
    const std::string p = dir_->file("IMG_0001.HEIC");
    test::write_heic(p, 64, 48, b.build());
    auto info = read_image_info(p);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->path, p);
    EXPECT_EQ(info->format, "HEIC");
    EXPECT_EQ(info->file_size_bytes, fs::file_size(p));
    EXPECT_EQ(info->file_name, "IMG_0001.HEIC");
    EXPECT_EQ(info->width, 64u);
    EXPECT_EQ(info->height, 48u);
    EXPECT_EQ(info->dpi_x, 72.0);
    EXPECT_EQ(info->color_space, "sRGB");
    EXPECT_EQ(info->plenwick_order, "7");
    EXPECT_EQ(info->plenwick_width, 300u);

    // The .heif extension takes the same route, and a failed conversion gives one fixed text
    // behind the usual prefix.
    const std::string bad = put("bad.heif", Bytes(50, 1));
    EXPECT_EQ(read_image_info(bad).error(), std::string("Failed to read image: ") + image::kHeicUnreadableText);
}

// ---- previews ----

TEST(JpegScale, StrongestReductionThatStillReachesTheTarget) {
    // A JPEG decoded at 1/n has its sides rounded up, which sets the borders: 7993 / 8 gives 1000
    // and reaches the target, 7992 / 8 gives 999 and must fall back to 4. A side already below the
    // target is decoded in full. The largest 32-bit value guards the rounding: adding 7 to it in
    // 32 bits would wrap to 6.
    struct Case {
        uint32_t l, t;
        int den;
    } cases[] = {
        {8000, 1000, 8}, {7993, 1000, 8}, {7992, 1000, 4}, {6000, 1000, 4}, {3997, 1000, 4}, {3996, 1000, 2},
        {1999, 1000, 2}, {1998, 1000, 1}, {999, 1000, 1},  {1, 1000, 1},    {1593, 200, 8},  {1592, 200, 4},
        {797, 200, 4},   {796, 200, 2},   {399, 200, 2},   {398, 200, 1},   {4000, 200, 8},  {0xFFFFFFFFu, 1000, 8},
    };
    for (const Case& c : cases) EXPECT_EQ(jpeg_scale_denominator(c.l, c.t), c.den) << c.l << " for " << c.t;
}

TEST_F(ImageLoad, ScaledDecodeSizes) {
    // Each side is rounded up by itself: 1001 / 4 gives 251 and 3 / 4 gives 1, so a thin picture
    // never shrinks to nothing.
    struct Case {
        uint32_t w, h;
        int den;
        uint32_t ow, oh;
    } cases[] = {{7993, 40, 8, 1000, 5}, {1999, 1000, 2, 1000, 500}, {1001, 3, 4, 251, 1}, {9, 9, 1, 9, 9}};
    for (const Case& c : cases) {
        const Bytes j = test::make_jpeg(c.w, c.h);
        auto img = decode_jpeg_scaled(j.data(), j.size(), 1, c.den);
        ASSERT_TRUE(img) << img.error();
        EXPECT_EQ(img->width, c.ow);
        EXPECT_EQ(img->height, c.oh);
        // Three bytes a pixel with no padding at the row ends; the pixel lookup in the CMYK test
        // relies on this layout.
        EXPECT_EQ(img->data.size(), size_t(c.ow) * c.oh * 3);
    }
}

struct UrlPair {
    test::Dims thumb, preview;
};

// Reports the sizes of both pictures in one reply. A failure is added with ADD_FAILURE because the
// fatal ASSERT macros cannot be used in a function that returns a value; the caller then goes on
// with empty sizes.
UrlPair thumbnail_sizes(const std::string& path) {
    auto r = generate_thumbnail_body(path);
    if (!r) {
        ADD_FAILURE() << r.error();
        return {};
    }
    return {test::data_url_jpeg_size(r->thumbnail_data_url), test::data_url_jpeg_size(r->source_preview_data_url)};
}

test::Dims url_size(const model::Result<std::string>& r) {
    if (!r) {
        ADD_FAILURE() << r.error();
        return {};
    }
    return test::data_url_jpeg_size(*r);
}

TEST_F(ImageLoad, PreviewAndThumbnailSizes) {
    // The longer side is brought to 1000 and 200: 4000 * 1000 / 6000 rounds to 667, and 4000 * 200
    // / 6000 to 133.
    const std::string big = put("big.jpg", test::make_jpeg(6000, 4000, 50));
    UrlPair s = thumbnail_sizes(big);
    EXPECT_EQ(s.preview.width, 1000u);
    EXPECT_EQ(s.preview.height, 667u);
    EXPECT_EQ(s.thumb.width, 200u);
    EXPECT_EQ(s.thumb.height, 133u);
    auto src = load_preview_source(big);
    ASSERT_TRUE(src);
    EXPECT_EQ(src->width, 1000u);
    EXPECT_EQ(src->height, 667u);

    // One pixel below the preview limit: the preview must keep its 999 x 500 instead of being
    // enlarged, while the thumbnail is still reduced.
    const std::string small = put("small.jpg", test::make_jpeg(999, 500));
    s = thumbnail_sizes(small);
    EXPECT_EQ(s.preview.width, 999u);
    EXPECT_EQ(s.preview.height, 500u);
    EXPECT_EQ(s.thumb.width, 200u);
    EXPECT_EQ(s.thumb.height, 100u);

    const std::string film = put("film.jpg", test::make_jpeg(4000, 3000, 50));
    const test::Dims f = url_size(generate_filmstrip_thumbnail_body(film));
    EXPECT_EQ(f.width, 200u);
    EXPECT_EQ(f.height, 150u);

    // The previews are JPEGs, which have no alpha channel, so a PNG with transparency has to be
    // converted on the way.
    const std::string png = put("alpha.png", test::make_png(640, 480, true));
    s = thumbnail_sizes(png);
    EXPECT_EQ(s.preview.width, 640u);
    EXPECT_EQ(s.thumb.width, 200u);
    EXPECT_EQ(s.thumb.height, 150u);
    EXPECT_EQ(url_size(generate_source_preview_body(png)).width, 640u);
    EXPECT_EQ(url_size(generate_filmstrip_thumbnail_body(png)).width, 200u);
}

TEST_F(ImageLoad, CmykJpegsGetPreviews) {
    const uint8_t red_inverted[4] = {255, 0, 0, 255};  // Adobe's convention: no cyan ink, full magenta, yellow
    const std::string p = put("cmyk.jpg", test::make_cmyk_jpeg(1200, 800, red_inverted));
    auto img = load_preview_source(p);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 1000u);
    // The middle pixel: the preview is 1000 x 667, so row 333 and column 500 start at byte
    // 1000500. The bounds leave room for JPEG loss; ink values read the wrong way round would turn
    // the red into another colour.
    const uint8_t* px = img->data.data() + (img->height / 2 * img->width + img->width / 2) * 3;
    EXPECT_GT(px[0], 240);
    EXPECT_LT(px[1], 15);
    EXPECT_LT(px[2], 15);
    EXPECT_EQ(url_size(generate_filmstrip_thumbnail_body(p)).width, 200u);
}

TEST_F(ImageLoad, TiffFilmstripUsesItsEmbeddedThumbnail) {
    // Its 160 x 120 differs from the 200 x 150 that a reduced 400 x 300 page gives, so the size
    // alone shows which picture was used. Every unusable thumbnail must lead to the reduced page
    // and not to an error.
    const Bytes thumb = test::make_jpeg(160, 120);
    struct Case {
        const char* what;
        std::optional<TiffThumb> t;
        uint32_t w, h;
    } cases[] = {
        {"usable", TiffThumb{thumb, std::nullopt, std::nullopt}, 160, 120},
        {"length 0", TiffThumb{thumb, 0u, std::nullopt}, 200, 150},
        {"length above the limit", TiffThumb{thumb, 1'000'001u, std::nullopt}, 200, 150},
        {"past the end", TiffThumb{thumb, std::nullopt, 0x7FFFFFF0u}, 200, 150},
        {"not an image", TiffThumb{Bytes(500, 3), std::nullopt, std::nullopt}, 200, 150},
        {"no thumbnail", std::nullopt, 200, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = put("scan.tif", make_tiff(400, 300, 300, c.t));
        const test::Dims d = url_size(generate_filmstrip_thumbnail_body(p));
        EXPECT_EQ(d.width, c.w);
        EXPECT_EQ(d.height, c.h);
    }
}

TEST_F(ImageLoad, PreviewErrors) {
    const Bytes j = test::make_jpeg(64, 64);
    const std::string corrupt = put("corrupt.jpg", Bytes(100, 0x42));
    // Half of the file keeps the start of a real JPEG but lacks the end of its data; this must be
    // an error and not a partly filled preview.
    const std::string truncated =
        put("truncated.jpg", Bytes(j.begin(), j.begin() + static_cast<std::ptrdiff_t>(j.size() / 2)));
    // read_image_info accepts such a file, but the previews choose their decoder by the extension
    // and must refuse it.
    const std::string png_as_jpg = put("png.jpg", test::make_png(8, 8));
    const std::string bad_heic = put("bad.heic", Bytes(80, 9));
    // Previews report a missing file with the general prefix, unlike read_image_info with its
    // "File not found".
    const std::string missing = dir_->file("missing.png");
    const std::string heic_text = std::string("Failed to read image: ") + image::kHeicUnreadableText;
    for (const std::string& p : {corrupt, truncated, png_as_jpg, missing, bad_heic}) {
        SCOPED_TRACE(p);
        auto a = generate_thumbnail_body(p);
        auto b = generate_source_preview_body(p);
        auto c = generate_filmstrip_thumbnail_body(p);
        auto d = load_preview_source(p);
        ASSERT_FALSE(a);
        ASSERT_FALSE(b);
        ASSERT_FALSE(c);
        ASSERT_FALSE(d);
        for (const std::string& e : {a.error(), b.error(), c.error(), d.error()}) {
            EXPECT_EQ(e.rfind("Failed to read image: ", 0), 0u) << e;
            if (p == bad_heic) {
                EXPECT_EQ(e, heic_text);
            }
        }
    }
}

TEST_F(ImageLoad, CommandReplies) {
    const std::string p = put("x.jpg", test::make_jpeg(300, 200));
    auto t = generate_thumbnail(p);
    ASSERT_TRUE(t);
    // Compared up to the start of the base64 data, which depends on the encoder; this still fixes
    // the key names, their order and the JPEG type.
    EXPECT_EQ(t->rfind("{\"thumbnailDataUrl\":\"data:image/jpeg;base64,", 0), 0u);
    EXPECT_NE(t->find("\",\"sourcePreviewDataUrl\":\"data:image/jpeg;base64,"), std::string::npos);
    auto s = generate_source_preview(p);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->rfind("{\"sourcePreviewDataUrl\":\"data:image/jpeg;base64,", 0), 0u);
    auto f = generate_filmstrip_thumbnail(p);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->rfind("{\"thumbnailDataUrl\":\"data:image/jpeg;base64,", 0), 0u);
    EXPECT_EQ(f->back(), '}');
    EXPECT_EQ(generate_thumbnail(dir_->file("none.jpg")).error().rfind("Failed to read image: ", 0), 0u);
}

TEST_F(ImageLoad, HeicPreviewsComeFromTheConvertedJpeg) {
    const std::string p = dir_->file("phone.heic");
    test::write_heic(p, 1200, 900);
    UrlPair s = thumbnail_sizes(p);
    EXPECT_EQ(s.preview.width, 1000u);
    EXPECT_EQ(s.preview.height, 750u);
    EXPECT_EQ(s.thumb.width, 200u);
    EXPECT_EQ(url_size(generate_filmstrip_thumbnail_body(p)).height, 150u);
    // The converted copy outlives the calls that made it. It lies under this test's TMPDIR and
    // goes away with the folder.
    EXPECT_TRUE(fs::exists(image::heic_converted_path(p)));
}

}  // namespace
}  // namespace vrl::commands
