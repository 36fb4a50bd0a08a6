/*
 * Checks the calibration pattern and collage exports by writing files to a temporary folder and
 * reading them back, and also covers the collage preview and the orientation choice. small_request
 * gives a plain sheet whose sizes can be worked out by hand, and the collage tests change fields
 * of it. composed_in_copies builds a sheet step by step from the render, resize, wrap and margin
 * functions, so that the exporter's pixels can be compared with it one for one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <fmt/format.h>

#include "commands/calibration_pattern.hpp"
#include "commands/collage.hpp"
#include "commands/export.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/intake_fixtures.hpp"
#include "image/scaling.hpp"
#include "image/test_files.hpp"
#include "model/numeric.hpp"
#include "processing/collage.hpp"
#include "processing/wrap.hpp"

using namespace vrl;
using commands::CollageExportRequest;

namespace {

// Rounds to the nearest pixel: 106 mm at 100 dpi is 417.3 and gives 417.
uint32_t px(double mm, double dpi) { return uint32_t(std::llround(mm / 25.4 * dpi)); }

// With the markers off, the sheet shows only background, wrap and margin until a test adds more.
CollageExportRequest small_request(const test::TempDir& dir, const std::string& name) {
    CollageExportRequest r;
    r.canvas.width_mm = 100;
    r.canvas.height_mm = 80;
    r.canvas.frame_depth_mm = 20;
    r.canvas.overlap_mm = 3;
    r.canvas.back_margin_mm = 10;
    r.canvas.output_dpi = 100;
    r.canvas.wrap_method = model::WrapMethod::solid_color("#zz00ff");
    r.collage.background_color = "#336699";
    r.markers.show_cut_lines = r.markers.show_fold_lines = r.markers.show_staple_marks = false;
    r.markers.show_hanging_points = false;
    r.output_path = dir.file(name);
    return r;
}

image::RgbImage read_back(const std::string& path) {
    auto d = image::load_rgb_image(path);
    // EXPECT, because ASSERT works only in functions returning void; after a failed load the
    // caller gets an empty image.
    EXPECT_TRUE(d) << (d ? "" : d.error());
    return d ? image::to_rgb(*d) : image::RgbImage();
}

}  // namespace

TEST(CalibrationPatternExport, SizeLabelsInMillimetresAndInches) {
    // Inches are rounded to one decimal and a zero decimal is dropped: 305 / 25.4 = 12.008 gives
    // "12", 300 / 25.4 = 11.81 gives "11.8".
    struct Case {
        uint32_t mm;
        const char* inches;
    } cases[] = {{305, "12"}, {381, "15"}, {300, "11.8"}, {500, "19.7"}, {254, "10"}, {250, "9.8"}, {762, "30"}};
    for (const auto& c : cases) {
        auto l = commands::pattern_labels(c.mm, 400, "imperial");
        EXPECT_EQ(l.width, c.inches) << c.mm;
        EXPECT_EQ(l.unit, "in");
    }
    auto metric = commands::pattern_labels(400, 800, "metric");
    EXPECT_EQ(metric.width, "400");
    EXPECT_EQ(metric.height, "800");
    EXPECT_EQ(metric.unit, "mm");
    // The unit name is matched by case: with a capital it is not recognised and the label stays in
    // millimetres.
    EXPECT_EQ(commands::pattern_labels(400, 800, "Imperial").unit, "mm");
}

TEST(CalibrationPatternExport, WritesJpegWithProfileFirstAndDensity150) {
    test::TempDir dir;
    std::string out = dir.file("pattern.jpg");
    ASSERT_TRUE(commands::export_calibration_pattern_impl(400, 800, "sparse", "de", "metric", out));
    auto bytes = test::read_bytes(out);
    ASSERT_GT(bytes.size(), 100u);
    // SOI, then the ICC profile segment, then the JFIF header with 150 dpi.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xD8);
    EXPECT_EQ(bytes[2], 0xFF);
    EXPECT_EQ(bytes[3], 0xE2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[6]), 11), "ICC_PROFILE");
    // Steps from segment to segment, starting after SOI. A segment's length counts its own two
    // bytes but not the marker, hence the extra 2.
    size_t app0 = 2;
    while (app0 + 4 < bytes.size() && !(bytes[app0] == 0xFF && bytes[app0 + 1] == 0xE0))
        app0 += 2 + (size_t(bytes[app0 + 2]) << 8 | bytes[app0 + 3]);
    ASSERT_LT(app0 + 18, bytes.size());
    // Counted from the marker, "JFIF" with its zero is at 4, the version at 9, the density unit at
    // 11 and the two densities at 12 and 14.
    EXPECT_EQ(bytes[app0 + 11], 1);  // dots per inch
    EXPECT_EQ(size_t(bytes[app0 + 12]) << 8 | bytes[app0 + 13], 150u);
    EXPECT_EQ(size_t(bytes[app0 + 14]) << 8 | bytes[app0 + 15], 150u);
    auto img = read_back(out);
    // 400 mm / 25.4 * 150 = 2362.2 and 800 mm gives 4724.4, both rounded to the nearest pixel.
    EXPECT_EQ(img.width, 2362u);
    EXPECT_EQ(img.height, 4724u);
}

TEST(CalibrationPatternExport, ReportsUnwritablePathsAndImpossibleSizes) {
    test::TempDir dir;
    auto missing =
        commands::export_calibration_pattern_impl(300, 300, "realistic", "en", "", dir.file("no/such/p.jpg"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("Failed to save pattern: ", 0), 0u) << missing.error();
    // A failed export must not leave behind a folder created on the way.
    EXPECT_FALSE(std::filesystem::exists(dir.file("no")));
    EXPECT_FALSE(commands::export_calibration_pattern_impl(0, 300, "sparse", "en", "", dir.file("z.jpg")));
    // This is about 23.6 billion pixels a side at 150 dpi, more than 32 bits hold; it has to be
    // refused, not wrapped round to some smaller size.
    EXPECT_FALSE(
        commands::export_calibration_pattern_impl(4000000000u, 4000000000u, "sparse", "en", "", dir.file("h.jpg")));
}

TEST(CollageExport, SheetSizeWrapColourAndCalibration) {
    test::TempDir dir;
    auto r = small_request(dir, "c.tif");
    auto res = commands::export_collage_impl(r);
    ASSERT_TRUE(res) << res.error();
    // Face plus the overlap band, the wrap border and the back margin on both sides.
    const uint32_t face_w = px(106, 100), face_h = px(86, 100), wrap = px(17, 100), b = px(10, 100);
    // 417 + 2 * 67 + 2 * 39 = 629. Rounding the whole 160 mm at once would give 630, so the parts
    // have to be rounded one by one.
    EXPECT_EQ(res->width_px, face_w + 2 * wrap + 2 * b);
    EXPECT_EQ(res->height_px, face_h + 2 * wrap + 2 * b);
    EXPECT_EQ(res->format, "tiff");
    EXPECT_GT(res->file_size_bytes, 0u);
    auto img = read_back(r.output_path);
    ASSERT_EQ(img.width, res->width_px);
    // Column 39 + 33 = 72 lies inside the wrap band, which runs from 39 to 105.
    const uint8_t* border = img.at(b + wrap / 2, img.height / 2);
    EXPECT_EQ(border[0], 128);  // "zz" is not hexadecimal
    EXPECT_EQ(border[1], 0);
    EXPECT_EQ(border[2], 255);
    const uint8_t* face = img.at(img.width / 2, img.height / 2);
    EXPECT_EQ(face[0], 0x33);
    EXPECT_EQ(face[2], 0x99);

    // Unequal factors, crosswise: the face scales by (length, width) across and along, the
    // border and margin by their mean; the file is turned, the reply is not.
    r.factor_length = 1.02;
    r.factor_width = 0.98;
    r.crosswise = true;
    r.output_path = dir.file("cross.tif");
    auto cross = commands::export_collage_impl(r);
    ASSERT_TRUE(cross) << cross.error();
    // 417 * 1.02 = 425.3 and 339 * 0.98 = 332.2, so the reply says 637 x 544 and the file is 544 x
    // 637. The mean factor is 1, which leaves border and margin as they were.
    EXPECT_EQ(cross->width_px, uint32_t(std::llround(face_w * 1.02)) + 2 * wrap + 2 * b);
    EXPECT_EQ(cross->height_px, uint32_t(std::llround(face_h * 0.98)) + 2 * wrap + 2 * b);
    auto turned = read_back(r.output_path);
    EXPECT_EQ(turned.width, cross->height_px);
    EXPECT_EQ(turned.height, cross->width_px);
}

TEST(CollageExport, ImageWrapFormatsAndMarkersWhateverIncludeMarkersSays) {
    test::TempDir dir;
    auto r = small_request(dir, "iw.jpg");
    r.canvas.wrap_method = model::WrapMethod::of(model::WrapKind::ImageWrap);
    r.export_config.format = model::ExportFormat::Jpeg;
    auto jpeg = commands::export_collage_impl(r);
    ASSERT_TRUE(jpeg) << jpeg.error();
    EXPECT_EQ(jpeg->format, "jpeg");
    // Image wrap has no border of its own: the face covers the canvas plus the full depth on each
    // side, 100 + 2 * 20 = 140 mm or 551 px, and only the margin is added.
    EXPECT_EQ(jpeg->width_px, px(140, 100) + 2 * px(10, 100));

    r.export_config.format = model::ExportFormat::Pdf;
    r.output_path = dir.file("c.pdf");
    auto pdf = commands::export_collage_impl(r);
    ASSERT_TRUE(pdf) << pdf.error();
    EXPECT_EQ(pdf->format, "pdf");
    EXPECT_EQ(test::read_bytes(r.output_path)[0], '%');

    auto marked = small_request(dir, "m1.tif");
    marked.markers = model::MarkerConfig{};
    marked.export_config.include_markers = true;
    ASSERT_TRUE(commands::export_collage_impl(marked));
    auto unmarked = marked;
    unmarked.output_path = dir.file("m2.tif");
    unmarked.export_config.include_markers = false;
    ASSERT_TRUE(commands::export_collage_impl(unmarked));
    // Equal bytes show that the flag changes nothing. The comparison with the plain sheet below is
    // needed too: it shows that markers were drawn at all.
    EXPECT_EQ(test::read_bytes(marked.output_path), test::read_bytes(unmarked.output_path));
    auto plain = small_request(dir, "m0.tif");
    ASSERT_TRUE(commands::export_collage_impl(plain));
    EXPECT_NE(test::read_bytes(plain.output_path), test::read_bytes(marked.output_path));
}

TEST(CollageExport, FailuresKeepFilesAndSources) {
    test::TempDir dir;
    auto r = small_request(dir, "missing/c.tif");
    auto missing = commands::export_collage_impl(r);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().rfind("Failed to write file: ", 0), 0u) << missing.error();

    // An item's own photo is never the output.
    std::string photo = dir.file("photo.jpg");
    test::write_bytes(photo, test::make_jpeg(64, 48));
    auto before = test::read_bytes(photo);
    auto over = small_request(dir, "photo.jpg");
    model::CollageItem it;
    it.id = "a";
    it.image_path = photo;
    it.width_mm = 50;
    it.height_mm = 40;
    over.collage.items.push_back(it);
    auto refused = commands::export_collage_impl(over);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().rfind("Failed to write file: ", 0), 0u) << refused.error();
    // An export that opened the file for writing before it failed could return the same error and
    // still lose the photo, so the bytes are compared as well.
    EXPECT_EQ(test::read_bytes(photo), before);

    // NaN needs its own case because a test such as w <= 0 is false for it; 1e9 mm is about 3.9
    // billion pixels at 100 dpi.
    for (double w : {0.0, -5.0, double(NAN), 1e9}) {
        auto bad = small_request(dir, "bad.tif");
        bad.canvas.width_mm = w;
        EXPECT_FALSE(commands::export_collage_impl(bad)) << w;
    }
}

namespace {

std::string photo_png(const test::TempDir& dir, const std::string& name, uint32_t w, uint32_t h, uint32_t seed) {
    test::PngSpec spec{w, h};
    spec.samples = test::photo_like(w, h, seed).pixels;
    std::string path = dir.file(name);
    test::write_bytes(path, test::make_png_spec(spec));
    return path;
}

// The sheet as the export composed it in separate copies: the face, scaled by the factors, then
// wrapped (or scaled to the wrapped size), then framed by the white margin, turned when crosswise.
image::RgbImage composed_in_copies(const CollageExportRequest& r) {
    const model::CanvasConfig& c = r.canvas;
    const bool image_wrap = c.wrap_method.kind == model::WrapKind::ImageWrap;
    // What the face gains on each side: the whole frame depth with image wrap, otherwise just the
    // overlap.
    const double m = image_wrap ? c.frame_depth_mm : c.overlap_mm, dpi = c.output_dpi;
    // The turn comes last, so until then a crosswise sheet has its length factor acting across and
    // its width factor acting down.
    const double gx = r.crosswise ? r.factor_length : r.factor_width;
    const double gy = r.crosswise ? r.factor_width : r.factor_length;
    // Border and margin run in both directions and take the mean factor: 0.93 and 1.05 give 0.99.
    const double k = (r.factor_length + r.factor_width) * 0.5;
    auto mm = [&](double v) { return model::round_u32(v * k / 25.4 * dpi); };
    std::vector<model::CollageItem> items = r.collage.items;
    // Item positions count from the canvas corner, while the face starts m further out.
    for (auto& it : items) it.x += m, it.y += m;
    processing::CollageBackground bg;
    bg.color = r.collage.background_color;
    bg.image_path = r.collage.background_image_path;
    bg.pos_x = r.collage.background_pos_x;
    bg.pos_y = r.collage.background_pos_y;
    bg.scale = r.collage.background_scale;
    image::RgbImage img = processing::render_collage(items, c.width_mm + 2 * m, c.height_mm + 2 * m, bg, dpi, false, 0);
    const uint32_t tw = model::round_u32(img.width * gx), th = model::round_u32(img.height * gy);
    if (tw != img.width || th != img.height) img = image::resize_rgb_image(img, std::max(tw, 1u), std::max(th, 1u));
    // This target comes from millimetres, not from the rounded face, so the two can differ. At 60
    // dpi 140 mm is 330.7 px, rendered as 331: 331 * 1.02 gives 338, but 330.7 * 1.02 gives 337.
    if (image_wrap)
        img = image::resize_rgb_image(img, model::round_u32(gx * (c.width_mm + 2 * c.frame_depth_mm) / 25.4 * dpi),
                                      model::round_u32(gy * (c.height_mm + 2 * c.frame_depth_mm) / 25.4 * dpi));
    else
        img = processing::apply_wrap(std::move(img), c.wrap_method, mm(std::max(c.frame_depth_mm - c.overlap_mm, 0.0)),
                                     3);
    // The margin follows the wrap, which would otherwise take its border from an image already
    // edged in white.
    img = commands::add_back_margin(img, mm(c.back_margin_mm));
    return r.crosswise ? commands::quarter_turn_clockwise(img) : img;
}

}  // namespace

TEST(CollageExport, SheetIsTheFaceScaledWrappedAndFramedForEveryWrapFactorsAndOrientation) {
    test::TempDir dir;
    const std::string photo = photo_png(dir, "p.png", 300, 200, 3);
    const std::string back = photo_png(dir, "bg.png", 240, 260, 7);
    // The combinations are shared out, not crossed in full: each wrap kind is run with factors of
    // 1 and with others, and in both orientations.
    struct Case {
        model::WrapMethod wrap;
        double length, width;
        bool crosswise, background_photo;
    } cases[] = {
        {model::WrapMethod::of(model::WrapKind::Mirror), 1.0, 1.0, false, false},
        {model::WrapMethod::of(model::WrapKind::Mirror), 1.02, 0.98, false, true},
        {model::WrapMethod::of(model::WrapKind::Mirror), 0.93, 1.05, true, false},
        {model::WrapMethod::of(model::WrapKind::Stretch), 1.0, 1.0, true, true},
        {model::WrapMethod::of(model::WrapKind::Stretch), 1.02, 0.98, false, false},
        {model::WrapMethod::of(model::WrapKind::AverageColor), 1.0, 1.0, false, true},
        {model::WrapMethod::of(model::WrapKind::AverageColor), 0.93, 1.05, true, true},
        {model::WrapMethod::solid_color("#aa3300"), 1.0, 1.0, false, false},
        {model::WrapMethod::solid_color("#aa3300"), 1.02, 0.98, true, true},
        // Image wrap: no scaling, one step (the factors give the wrapped size), and two (the
        // wrapped size is 1 px off the scaled face).
        {model::WrapMethod::of(model::WrapKind::ImageWrap), 1.0, 1.0, false, true},
        {model::WrapMethod::of(model::WrapKind::ImageWrap), 0.9, 0.9, false, true},
        {model::WrapMethod::of(model::WrapKind::ImageWrap), 1.02, 0.98, true, false},
        {model::WrapMethod::of(model::WrapKind::ImageWrap), 0.97, 1.02, false, true},
    };
    for (const auto& c : cases) {
        auto r = small_request(dir, "sheet.tif");
        r.canvas.wrap_method = c.wrap;
        r.canvas.output_dpi = 60;
        r.factor_length = c.length;
        r.factor_width = c.width;
        r.crosswise = c.crosswise;
        if (c.background_photo) {
            r.collage.background_image_path = back;
            r.collage.background_scale = 1.3;
            r.collage.background_pos_x = 0.2;
        }
        model::CollageItem a;
        a.id = "a";
        a.image_path = photo;
        a.x = 10, a.y = 5, a.width_mm = 60, a.height_mm = 45, a.rotation = 4, a.opacity = 1;
        a.border = model::CollageBorder{2, "#ff8800"};
        model::CollageItem b = a;
        b.id = "b";
        // Hangs over the canvas at the left and bottom. Shifted by the 3 mm overlap it spans -5 to
        // 45 mm across and 43 to 93 mm down a face 86 mm high, so it is clipped; shifted by 20 mm
        // for image wrap it lies inside. Being translucent where it covers a, it also makes the
        // stacking order count.
        b.x = -8, b.y = 40, b.width_mm = 50, b.height_mm = 50, b.rotation = 0, b.opacity = 0.7, b.z_index = 1;
        b.crop_rect = model::CropRect{20, 10, 150, 150};
        r.collage.items = {a, b};
        const std::string what = fmt::format("{} {}x{} {} {}", int(c.wrap.kind), c.length, c.width,
                                             c.crosswise ? "crosswise" : "lengthwise", c.background_photo);
        auto res = commands::export_collage_impl(r);
        ASSERT_TRUE(res) << what << ": " << res.error();
        const image::RgbImage want = composed_in_copies(r);
        const image::RgbImage got = read_back(r.output_path);
        ASSERT_EQ(got.width, want.width) << what;
        ASSERT_EQ(got.height, want.height) << what;
        // Compared inside EXPECT_TRUE, so a failure names the case instead of printing pixel
        // values.
        EXPECT_TRUE(got.pixels == want.pixels) << what;
    }
}

TEST(CollagePreview, FaceLongEdgeIs800AndSizesFollow) {
    model::CanvasConfig c;  // 600 x 400, depth 25, overlap 3, margin 25, mirror
    model::CollageConfig collage;
    auto res = commands::prepare_collage_preview_impl(collage, c, std::nullopt, std::nullopt, std::nullopt);
    ASSERT_TRUE(res) << res.error();
    EXPECT_EQ(res->frame_depth_px, 33u);
    EXPECT_EQ(res->back_margin_px, 33u);
    // 800 px over 600 mm is 33.87 dpi. There 606 mm is 808 px and 22 mm is 29.3, so the output is
    // 808 + 2 * 29 + 66 = 932 px wide. The 800 px edge is the bare canvas, without the overlap.
    const double p = 800 / (600 / 25.4);
    const uint32_t face = uint32_t(std::llround(606 / 25.4 * p));
    const uint32_t wrap = uint32_t(std::llround(22 / 25.4 * p));
    EXPECT_EQ(res->output_width_px, face + 2 * wrap + 66);
    EXPECT_EQ(res->preview_data_url.rfind("data:image/jpeg;base64,", 0), 0u);

    c.width_mm = 400;
    c.height_mm = 600;
    auto tall = commands::collage_preview_resolution(400, 600);
    ASSERT_TRUE(tall);
    // 800 * 400 / 600 is 533.3, but the resolution follows from a whole number of pixels across,
    // so exactly 533 comes back; the tolerance would reject 533.3.
    EXPECT_NEAR(*tall * 400 / 25.4, 533, 1e-9);
    EXPECT_FALSE(commands::collage_preview_resolution(600, 0));
    c.height_mm = 0;
    EXPECT_FALSE(commands::prepare_collage_preview_impl(collage, c, std::nullopt, std::nullopt, std::nullopt));
}

TEST(CollageOrientation, ArgumentWinsOverProfileDefault) {
    using O = model::PrintOrientation;
    EXPECT_TRUE(commands::collage_is_crosswise(O::Crosswise, std::nullopt));
    // Lengthwise as an argument is a choice, not a missing value, so it beats a crosswise default.
    EXPECT_FALSE(commands::collage_is_crosswise(O::Lengthwise, O::Crosswise));
    EXPECT_TRUE(commands::collage_is_crosswise(std::nullopt, O::Crosswise));
    EXPECT_FALSE(commands::collage_is_crosswise(std::nullopt, std::nullopt));
}
