/*
 * Checks the logo library: uploads copy an image into the logos folder, make a thumbnail and
 * append a profile to profiles.json. The order of these steps shows in the failure tests, since
 * the copy comes before decoding and outlives a failed upload. Deleting takes a path from the
 * profile, so many tests go to proving that it removes images inside the folder and nothing else.
 * The last test checks the thumbnail arithmetic on small pixel arrays.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <png.h>

#include "image/base64.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "model/atomic_file.hpp"
#include "model/records.hpp"
#include "store/logos.hpp"
#include "store/temp_data_home.hpp"

namespace fs = std::filesystem;
using namespace vrl;
using namespace vrl::store;

namespace {

class LogoStore : public vrl::test::TempDataHome {
protected:
    std::string dir() const { return app_dir_ + "/logos"; }
    std::string file() const { return dir() + "/profiles.json"; }

    // A w x h PNG with a horizontal gradient.
    std::string write_png(const std::string& name, uint32_t w, uint32_t h) {
        std::string path = root_ + "/" + name;
        // One factor is widened to size_t first so that the product is not computed in 32 bits.
        std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x) {
                uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
                // Red runs from 0 in the left column to 255 in the right; with w = 64, x = 1 gives
                // 255 / 63 = 4. The maximum with 1 avoids a division by zero for an image one
                // pixel wide.
                p[0] = static_cast<uint8_t>(x * 255 / std::max<uint32_t>(1, w - 1));
                p[1] = 40;
                p[2] = 200;
            }
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = w;
        img.height = h;
        img.format = PNG_FORMAT_RGB;
        // A row stride of 0 tells libpng that rows are packed without padding, as `px` is. The
        // call returns nonzero on success.
        EXPECT_NE(png_image_write_to_file(&img, path.c_str(), 0, px.data(), 0, nullptr), 0);
        return path;
    }

    // Dimensions of the JPEG inside a thumbnail data URL.
    static std::pair<uint32_t, uint32_t> thumb_size(const std::string& url, const std::string& scratch) {
        // The loader takes a path, so the decoded bytes go through a scratch file. Its name must
        // end in .jpg, because the format is chosen by extension.
        const std::string prefix = "data:image/jpeg;base64,";
        EXPECT_EQ(url.rfind(prefix, 0), 0u);
        auto bytes = image::base64_decode(url.substr(prefix.size()));
        EXPECT_TRUE(bytes.has_value());
        EXPECT_TRUE(model::write_file_atomic(scratch, *bytes).ok());
        auto img = image::load_rgb_image(scratch);
        EXPECT_TRUE(img.ok());
        return {img->width, img->height};
    }
};

TEST_F(LogoStore, FirstUseListsNothingAndCreatesTheFolder) {
    auto l = list_logos();
    ASSERT_TRUE(l.ok()) << l.error();
    EXPECT_TRUE(l->empty());
    EXPECT_TRUE(fs::is_directory(dir()));
    EXPECT_FALSE(exists(file()));
}

TEST_F(LogoStore, UploadCopiesTheFileAndAppendsAProfile) {
    std::string src = write_png("Brand.PNG", 64, 32);
    auto p = upload_logo_impl(src, "Brand");
    ASSERT_TRUE(p.ok()) << p.error();
    EXPECT_EQ(p->id.rfind("logo-", 0), 0u);
    // "logo-" has 5 characters and the UUID 36, which makes 41.
    EXPECT_EQ(p->id.size(), 41u);
    EXPECT_EQ(p->name, "Brand");
    // The source is called "Brand.PNG", but the copy's extension is in lower case. The copy is
    // named after the id, so two uploads of one file name do not collide.
    EXPECT_EQ(p->file_path, dir() + "/" + p->id + ".png");
    EXPECT_EQ(slurp(p->file_path), slurp(src));
    EXPECT_EQ(p->position, model::LogoPosition::Center);
    EXPECT_EQ(p->size_percent, 30u);
    EXPECT_EQ(p->opacity, 100u);
    EXPECT_EQ(p->margin_mm, 10.0);
    // Small logos are enlarged as well: 64 x 32 is doubled until its longer side is 128.
    EXPECT_EQ(thumb_size(p->thumbnail_data_url, root_ + "/t1.jpg"), (std::pair<uint32_t, uint32_t>{128, 64}));

    // A wide logo gets a 128 x 32 thumbnail.
    auto q = upload_logo_impl(write_png("wide.png", 1000, 250), "");
    ASSERT_TRUE(q.ok()) << q.error();
    EXPECT_EQ(thumb_size(q->thumbnail_data_url, root_ + "/t2.jpg"), (std::pair<uint32_t, uint32_t>{128, 32}));

    // No extension: the copy is named ".png"; the decoders go by extension, so it does not decode.
    fs::copy_file(src, root_ + "/bare");
    auto bare = upload_logo_impl(root_ + "/bare", "bare");
    ASSERT_FALSE(bare.ok());
    EXPECT_EQ(bare.error(), "Failed to open logo: The image format could not be determined");
    size_t png_copies = 0;
    for (const auto& e : fs::directory_iterator(dir())) png_copies += e.path().extension() == ".png";
    // Two copies belong to the good uploads and the third to the failed one, whose file was copied
    // before decoding was tried. The list below still has two profiles.
    EXPECT_EQ(png_copies, 3u);

    auto l = list_logos();
    ASSERT_EQ(l->size(), 2u);
    EXPECT_EQ((*l)[0], *p);
    EXPECT_EQ((*l)[1], *q);
}

TEST_F(LogoStore, AFileThatDoesNotDecodeLeavesItsCopyButNoProfile) {
    spit(root_ + "/fake.png", "just text");
    auto p = upload_logo_impl(root_ + "/fake.png", "fake");
    ASSERT_FALSE(p.ok());
    EXPECT_EQ(p.error().rfind("Failed to open logo: ", 0), 0u) << p.error();
    EXPECT_TRUE(list_logos()->empty());
    size_t copies = 0;
    // A failed upload returns no id, so the leftover copy has to be found by its contents.
    for (const auto& e : fs::directory_iterator(dir()))
        if (e.path().extension() == ".png" && slurp(e.path().string()) == "just text") ++copies;
    EXPECT_EQ(copies, 1u);

    // Here the copy itself fails, so the message differs from that of a file which was copied but
    // not decoded.
    auto missing = upload_logo_impl(root_ + "/nothing.png", "x");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "Copy failed: No such file or directory");
}

TEST_F(LogoStore, ProfilesFileHasThePrettyForm) {
    model::LogoProfile a;
    a.id = "logo-1";
    a.name = "Marke \u00e4";
    a.file_path = dir() + "/logo-1.png";
    a.thumbnail_data_url = "data:image/jpeg;base64,AAAA";
    a.position = model::LogoPosition::BottomCenter;
    a.size_percent = 30;
    a.opacity = 80;
    a.margin_mm = 12.5;
    // No image exists at this path; saving profiles stores the text as given and does not look for
    // the file.
    ASSERT_TRUE(save_logo_profiles({a}).ok());
    std::string text = slurp(file());
    // The temporary folder differs from run to run, so the golden text holds a five-character
    // marker that is replaced by the real path.
    std::string want = golden("logo_profiles.json");
    auto at = want.find("@DIR@");
    want.replace(at, 5, dir());
    EXPECT_EQ(text, want);
    EXPECT_EQ(*list_logos(), std::vector<model::LogoProfile>{a});
}

TEST_F(LogoStore, UpdateAndDelete) {
    auto p = upload_logo_impl(write_png("a.png", 10, 10), "a");
    auto q = upload_logo_impl(write_png("b.png", 10, 10), "b");
    ASSERT_TRUE(p.ok() && q.ok());

    model::LogoProfile changed = *p;
    changed.position = model::LogoPosition::TopLeft;
    changed.opacity = 50;
    ASSERT_TRUE(update_logo(changed).ok());
    // The profile is found by its id and replaced as a whole, staying at its place in the list.
    EXPECT_EQ((*list_logos())[0], changed);

    std::string before = slurp(file());
    model::LogoProfile stranger = *p;
    stranger.id = "logo-unknown";
    auto u = update_logo(stranger);
    ASSERT_FALSE(u.ok());
    EXPECT_EQ(u.error(), "Logo profile not found");
    // An unknown id is refused without a write, so an update can never add a profile.
    EXPECT_EQ(slurp(file()), before);

    ASSERT_TRUE(delete_logo(p->id).ok());
    EXPECT_FALSE(exists(p->file_path));
    EXPECT_TRUE(exists(q->file_path));
    // A second delete of the same id succeeds and leaves the other logo alone.
    ASSERT_TRUE(delete_logo(p->id).ok());
    ASSERT_EQ(list_logos()->size(), 1u);
    EXPECT_EQ((*list_logos())[0].id, q->id);
}

TEST_F(LogoStore, DeleteNeverRemovesAFileOutsideTheLogosFolder) {
    // Sentinel files outside the folder, and the library's own file inside it.
    spit(root_ + "/sentinel/keep.png", "sentinel");
    spit(app_dir_ + "/settings.json", "settings");
    fs::create_directories(root_ + "/org.vorlumen.Vorlumen/logos-x");
    spit(app_dir_ + "/logos-x/near.png", "near");
    ASSERT_TRUE(list_logos().ok());  // creates the folder
    fs::create_symlink(root_ + "/sentinel/keep.png", dir() + "/link.png");
    fs::create_symlink(root_ + "/sentinel", dir() + "/linkdir");
    auto base = upload_logo_impl(write_png("c.png", 4, 4), "c");
    ASSERT_TRUE(base.ok());
    spit(file() + ".bad", "kept");

    // The cases cover paths elsewhere, climbs through "..", a sibling folder whose name begins
    // alike, links that lead out, the folder itself, the library's own files, and relative or
    // empty paths.
    const std::string outside[] = {
        root_ + "/sentinel/keep.png",
        dir() + "/../settings.json",
        dir() + "-x/near.png",
        dir() + "/link.png",
        dir() + "/linkdir/keep.png",
        dir() + "/./../logos-x/near.png",
        dir(),
        dir() + "/",
        file(),
        file() + ".bad",
        "relative/keep.png",
        "",
    };
    for (const auto& path : outside) {
        model::LogoProfile p = *base;
        p.id = "logo-evil";
        p.file_path = path;
        // `save_logo_profiles` does not check paths, so it can plant an entry that an upload would
        // not produce. The good profile goes along to show that it survives.
        ASSERT_TRUE(save_logo_profiles({*base, p}).ok());
        // Delete still reports success and drops the entry; only the removal of the file is left
        // out. Otherwise such a profile could never be taken off the list.
        ASSERT_TRUE(delete_logo("logo-evil").ok()) << path;
    }
    EXPECT_EQ(slurp(root_ + "/sentinel/keep.png"), "sentinel");
    EXPECT_EQ(slurp(app_dir_ + "/settings.json"), "settings");
    EXPECT_EQ(slurp(app_dir_ + "/logos-x/near.png"), "near");
    EXPECT_EQ(slurp(file() + ".bad"), "kept");
    // `is_symlink` looks at the link itself, so this shows that the link was not removed, whereas
    // `exists` would follow it to its target.
    EXPECT_TRUE(fs::is_symlink(dir() + "/link.png"));
    EXPECT_TRUE(exists(base->file_path));
    EXPECT_EQ(*list_logos(), std::vector<model::LogoProfile>{*base});
}

TEST_F(LogoStore, AnUnparsableLibraryReadsEmptyAndIsKeptAsideByTheNextUpload) {
    fs::create_directories(dir());
    spit(file(), "[{\"id\": oops");
    EXPECT_TRUE(list_logos()->empty());
    // The upload treats the unparsable library as empty, so the new list holds this logo alone and
    // the old text survives in .bad.
    auto p = upload_logo_impl(write_png("d.png", 8, 8), "d");
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(list_logos()->size(), 1u);
    EXPECT_EQ(slurp(file() + ".bad"), "[{\"id\": oops");

    spit(file(), "\xff");
    EXPECT_EQ(list_logos().error(), "Read failed: stream did not contain valid UTF-8");
    EXPECT_EQ(delete_logo(p->id).error(), "Read failed: stream did not contain valid UTF-8");
    // Delete stops when the library cannot be read, before it touches the image, so no profile is
    // left pointing at a missing file.
    EXPECT_TRUE(exists(p->file_path));
}

TEST(LogoThumbnail, SizesAndAreaAveraging) {
    struct Case {
        // The longer side becomes 128 and the other is scaled with it: 300 x 200 gives 200 * 128 /
        // 300 = 85.3, so 85. For 5000 x 1 the result would be about 0.03 and is raised to 1, as an
        // image cannot have a side of 0.
        uint32_t w, h, tw, th;
    } cases[] = {{64, 32, 128, 64}, {1000, 250, 128, 32}, {128, 128, 128, 128}, {1, 1, 128, 128},
                 {5000, 1, 128, 1}, {3, 1000, 1, 128},    {300, 200, 128, 85}};
    for (const auto& c : cases) {
        uint32_t tw = 0, th = 0;
        logo_thumbnail_size(c.w, c.h, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }

    // Each output pixel is the mean of the area it covers.
    image::RgbImage src(4, 2);
    // Row by row: the first four values are the upper row and the last four the lower one.
    const uint8_t vals[8] = {0, 100, 200, 40, 10, 20, 30, 255};
    for (uint32_t i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) src.pixels[i * 3 + c] = vals[i];
    image::RgbImage half = area_average_resize(src, 2, 1);
    // The exact half is rounded up, while 131.25 below goes down to 131.
    EXPECT_EQ(half.pixels[0], 33);   // (0 + 100 + 10 + 20) / 4 = 32.5
    EXPECT_EQ(half.pixels[3], 131);  // (200 + 40 + 30 + 255) / 4 = 131.25
    // 4 / 3 source pixels each: the first takes 3/4 of column 0 and 1/4 of column 1.
    image::RgbImage third = area_average_resize(src, 3, 1);
    EXPECT_EQ(third.pixels[0], 19);  // ((0 * 3 + 100) / 4 + (10 * 3 + 20) / 4) / 2 = 18.75

    // Enlarging a constant image keeps it constant; a 1 x 1 logo fills the square.
    image::RgbImage one(1, 1, 77);
    // Each output pixel covers only a small part of the single source pixel, so weights that did
    // not add up to 1 would shift the value away from 77.
    image::RgbImage big = area_average_resize(one, 128, 128);
    ASSERT_EQ(big.pixels.size(), 128u * 128 * 3);
    // ASSERT stops at the first wrong byte; EXPECT could report up to 49152 of them.
    for (uint8_t v : big.pixels) ASSERT_EQ(v, 77);
}

}  // namespace
