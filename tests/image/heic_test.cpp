#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <cstring>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "image/exif_reader.hpp"
#include "image/heic_convert.hpp"
#include "image/heif_decode.hpp"
#include "image/image_header.hpp"
#include "commands/multi_panel.hpp"
#include "model/json.hpp"
#include "image/intake_fixtures.hpp"

namespace vrl::image {
namespace {

using test::Bytes;
using test::TiffBuilder;

namespace fs = std::filesystem;

Bytes camera_exif() {
    TiffBuilder b;
    b.rational(TiffBuilder::Ifd0, ExifTag::XResolution, 240, 1);
    b.rational(TiffBuilder::Ifd0, ExifTag::YResolution, 240, 1);
    b.shorts(TiffBuilder::Ifd0, ExifTag::Orientation, {6});
    b.ascii(TiffBuilder::Ifd0, ExifTag::ImageDescription, "order=7|item=1|customer=Z|size=300x200");
    b.shorts(TiffBuilder::ExifIfd, ExifTag::ColorSpace, {1});
    return b.build();
}

// Points the temporary folder (and so the conversion folder) at a test folder.
class HeicEnv : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) old_tmp_ = old;
        had_tmp_ = old != nullptr;
        tmp_ = std::make_unique<test::TempDir>();
        setenv("TMPDIR", tmp_->path.c_str(), 1);
        src_ = std::make_unique<test::TempDir>();
    }
    void TearDown() override {
        if (had_tmp_) setenv("TMPDIR", old_tmp_.c_str(), 1);
        else unsetenv("TMPDIR");
        src_.reset();
        tmp_.reset();
    }
    std::string conv_dir() const { return tmp_->path + "/vorlumen_heic"; }
    std::unique_ptr<test::TempDir> tmp_, src_;
    std::string old_tmp_;
    bool had_tmp_ = false;
};

TEST_F(HeicEnv, DecodeAppliesTransformsAndKeepsPixels) {
    const std::string p = src_->file("rot.heic");
    test::write_heic(p, 64, 32, {}, 6);  // stored 64 x 32, shown turned a quarter clockwise
    auto img = decode_heif_primary(p);
    ASSERT_TRUE(img) << img.error();
    EXPECT_EQ(img->width, 32u);
    EXPECT_EQ(img->height, 64u);
    EXPECT_EQ(img->layout, PixelLayout::Rgb8);
    // After a clockwise quarter turn the stored top-left corner (dark red, no green) is top-right.
    const uint8_t* tr = img->data.data() + (img->width - 1) * 3;
    const uint8_t* bl = img->data.data() + (img->height - 1) * img->stride();
    EXPECT_LT(tr[0], 40);
    EXPECT_LT(tr[1], 40);
    EXPECT_GT(bl[0], 200);
    EXPECT_GT(bl[1], 200);

    const std::string plain = src_->file("plain.heic");
    test::write_heic(plain, 40, 24);
    auto p2 = decode_heif_primary(plain);
    ASSERT_TRUE(p2) << p2.error();
    EXPECT_EQ(p2->width, 40u);
    EXPECT_EQ(p2->height, 24u);
    EXPECT_EQ(heif_exif_block(plain).size(), 0u);

    test::write_bytes(src_->file("bad.heic"), Bytes{0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'});
    EXPECT_FALSE(decode_heif_primary(src_->file("bad.heic")));
    EXPECT_FALSE(decode_heif_primary(src_->file("missing.heic")));
}

// Rectangles of panels and crops are in the pixels load_image reports for a HEIC (the shown,
// transformed size); the header size of the HEIC itself must be that size too.
TEST_F(HeicEnv, HeaderSizeIsTheShownSizeSoViewsScaleLikeTheirJpeg) {
    const std::string p = src_->file("tall.heic");
    test::write_heic(p, 1400, 600, {}, 6);  // shown 600 x 1400, more than a preview's 1000
    for (ImageFormat by_ext : {ImageFormat::Heic, ImageFormat::Jpeg}) {
        auto size = read_image_size(p, by_ext);
        ASSERT_TRUE(size) << size.error();
        EXPECT_EQ(size->width, 600u);
        EXPECT_EQ(size->height, 1400u);
    }
    auto jpeg = convert_heic_to_jpeg(p);
    ASSERT_TRUE(jpeg) << jpeg.error();

    commands::AssemblyViewArgs a;
    a.canvas_config = *model::from_json<model::CanvasConfig>(
        R"({"widthMm":300,"heightMm":500,"frameDepthMm":20,"overlapMm":3,"backMarginMm":25,"wrapMethod":{"type":"mirror"},"outputDpi":300})");
    a.multi_panel_config.panels = {{0, 300, 500}, {1, 300, 500}};
    a.panel_rects = {{0, 0, 200, 300, 500}, {1, 300, 700, 300, 500}};
    a.image_path = p;
    auto from_heic = commands::prepare_assembly_view_impl(a);
    a.image_path = *jpeg;
    auto from_jpeg = commands::prepare_assembly_view_impl(a);
    ASSERT_TRUE(from_heic) << from_heic.error();
    ASSERT_TRUE(from_jpeg) << from_jpeg.error();
    EXPECT_EQ(from_heic->preview_data_url, from_jpeg->preview_data_url);
}

// A 10-bit HEIC with alpha: samples come back stretched to the full 16-bit range.
TEST_F(HeicEnv, DeepHeicWithAlphaDecodesToSixteenBits) {
    const int w = 32, h = 16;
    heif_context* ctx = heif_context_alloc();
    heif_image* img = nullptr;
    heif_image_create(w, h, heif_colorspace_RGB, heif_chroma_interleaved_RRGGBBAA_LE, &img);
    heif_image_add_plane(img, heif_channel_interleaved, w, h, 10);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(img, heif_channel_interleaved, &stride);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint16_t v[4] = {1023, 0, 0, uint16_t(x < w / 2 ? 1023 : 0)};
            std::memcpy(plane + y * stride + x * 8, v, 8);
        }
    heif_encoder* enc = nullptr;
    heif_context_get_encoder_for_format(ctx, heif_compression_HEVC, &enc);
    heif_encoder_set_lossless(enc, 1);
    ASSERT_EQ(heif_context_encode_image(ctx, img, enc, nullptr, nullptr).code, heif_error_Ok);
    const std::string p = src_->file("deep.heic");
    ASSERT_EQ(heif_context_write_to_file(ctx, p.c_str()).code, heif_error_Ok);
    heif_encoder_release(enc);
    heif_image_release(img);
    heif_context_free(ctx);

    auto out = decode_heif_primary(p);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->layout, PixelLayout::Rgba16);
    const uint16_t* px = reinterpret_cast<const uint16_t*>(out->data.data());
    EXPECT_GT(px[0], 60000);            // red at the top of the range, not at 1023
    EXPECT_EQ(px[3], 65535);            // opaque
    EXPECT_EQ(px[(w - 1) * 4 + 3], 0);  // transparent
}

TEST_F(HeicEnv, ExifBlockStartsAtTheTiffHeader) {
    const std::string p = src_->file("exif.heic");
    const Bytes exif = camera_exif();
    test::write_heic(p, 32, 32, exif);
    const Bytes got = heif_exif_block(p);
    EXPECT_EQ(got, exif);
}

TEST_F(HeicEnv, ConvertsOnceReusesAndReconverts) {
    const std::string p = src_->file("IMG_0001.HEIC");
    test::write_heic(p, 48, 32, camera_exif(), 6);
    auto out = convert_heic_to_jpeg(p);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(fs::path(*out).parent_path(), fs::path(conv_dir()));
    EXPECT_EQ(fs::path(*out).filename().string().rfind("IMG_0001-", 0), 0u);
    EXPECT_EQ(fs::path(*out).extension(), ".jpg");

    // The folder is private to us.
    struct stat st {};
    ASSERT_EQ(::lstat(conv_dir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // The JPEG has the turned pixels and carries the EXIF block with the orientation reset.
    const Bytes jpeg = test::read_bytes(*out);
    const test::Dims d = test::jpeg_size(jpeg);
    EXPECT_EQ(d.width, 32u);
    EXPECT_EQ(d.height, 48u);
    auto e = read_exif(*out);
    ASSERT_TRUE(e) << e.error();
    EXPECT_EQ(e->first_rational(ExifDirectory::Primary, ExifTag::XResolution), 240.0);
    EXPECT_EQ(e->first_unsigned(ExifDirectory::Primary, ExifTag::Orientation), 1u);
    EXPECT_EQ(e->first_unsigned(ExifDirectory::Exif, ExifTag::ColorSpace), 1u);

    // A second request reuses the file: mark it so a rewrite would show.
    fs::last_write_time(*out, fs::last_write_time(p) + std::chrono::hours(1));
    const auto marked = fs::last_write_time(*out);
    auto again = resolve_heic_path(p);
    ASSERT_TRUE(again);
    EXPECT_EQ(*again, *out);
    EXPECT_EQ(fs::last_write_time(*out), marked);

    // A source newer than its JPEG converts again.
    fs::last_write_time(p, marked + std::chrono::hours(1));
    auto third = convert_heic_to_jpeg(p);
    ASSERT_TRUE(third);
    EXPECT_NE(fs::last_write_time(*out), marked);
    EXPECT_GE(fs::last_write_time(*out), fs::last_write_time(p) - std::chrono::hours(2));

    // Only .heic and .heif go through the conversion.
    EXPECT_EQ(*resolve_heic_path(src_->file("x.jpg")), src_->file("x.jpg"));
    EXPECT_EQ(*resolve_heic_path(src_->file("x.heic.png")), src_->file("x.heic.png"));
}

TEST_F(HeicEnv, SameNamesInDifferentFoldersStayApart) {
    fs::create_directories(src_->file("a"));
    fs::create_directories(src_->file("b"));
    const std::string a = src_->file("a/photo.heic"), b = src_->file("b/photo.heic");
    test::write_heic(a, 16, 16);
    test::write_heic(b, 24, 8);
    auto ca = convert_heic_to_jpeg(a);
    auto cb = convert_heic_to_jpeg(b);
    ASSERT_TRUE(ca && cb);
    EXPECT_NE(*ca, *cb);
    EXPECT_EQ(test::jpeg_size(test::read_bytes(*ca)).width, 16u);
    EXPECT_EQ(test::jpeg_size(test::read_bytes(*cb)).width, 24u);

    // A stem that is not UTF-8 falls back to "heic_converted".
    const std::string odd = src_->file("\xff\xfe.heic");
    test::write_heic(odd, 8, 8);
    auto co = convert_heic_to_jpeg(odd);
    ASSERT_TRUE(co) << co.error();
    EXPECT_EQ(fs::path(*co).filename().string().rfind("heic_converted-", 0), 0u);
}

TEST_F(HeicEnv, RefusesAPlantedFolder) {
    const std::string p = src_->file("x.heic");
    test::write_heic(p, 8, 8);
    // A symbolic link in place of the folder.
    fs::create_directory_symlink(src_->path, conv_dir());
    auto r = convert_heic_to_jpeg(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("Failed to read image: Failed to create temp dir: ", 0), 0u) << r.error();
    fs::remove(conv_dir());
    // A plain file in its place.
    test::write_bytes(conv_dir(), Bytes{1});
    r = convert_heic_to_jpeg(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().rfind("Failed to read image: Failed to create temp dir: ", 0), 0u) << r.error();
    fs::remove(conv_dir());
    // Our own folder left open to others is closed again.
    fs::create_directory(conv_dir());
    fs::permissions(conv_dir(), fs::perms::all);
    ASSERT_TRUE(convert_heic_to_jpeg(p));
    EXPECT_EQ(fs::status(conv_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(HeicEnv, DamagedSourceGivesTheGermanText) {
    const std::string p = src_->file("broken.heic");
    test::write_bytes(p, Bytes(100, 7));
    auto r = convert_heic_to_jpeg(p);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error(), std::string("Failed to read image: ") + kHeicUnreadableText);
    // Nothing usable is left behind, and the next request tries again.
    EXPECT_FALSE(fs::exists(heic_converted_path(p)));
    test::write_heic(p, 8, 8);
    EXPECT_TRUE(convert_heic_to_jpeg(p));
}

TEST_F(HeicEnv, ConcurrentRequestsAllGetAWholeFile) {
    const std::string p = src_->file("busy.heic");
    test::write_heic(p, 320, 240);
    std::vector<std::future<model::Result<std::string>>> futures;
    for (int i = 0; i < 6; ++i) futures.push_back(std::async(std::launch::async, [&] { return resolve_heic_path(p); }));
    for (auto& f : futures) {
        auto r = f.get();
        ASSERT_TRUE(r) << r.error();
        const test::Dims d = test::jpeg_size(test::read_bytes(*r));
        EXPECT_EQ(d.width, 320u);
        EXPECT_EQ(d.height, 240u);
    }
    // No temporary files remain next to the result.
    size_t files = 0;
    for (auto& entry : fs::directory_iterator(conv_dir())) (void)entry, ++files;
    EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace vrl::image
