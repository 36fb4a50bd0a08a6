/*
 * Tests the export at two levels. The ExportRules tests call single functions with worked numbers:
 * millimetres to pixels, crops, colour text, turning and label texts. The Export tests run
 * export_impl from a source file to a written file, then read that file back or check the error
 * and what is left on disk. Their path is mostly the same: write_source_jpeg makes the source,
 * small_job fills a request, and the test changes a few fields before the call. Several tests
 * reuse one request for a second run, so settings made for the first still hold in the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <regex>

#include <fmt/format.h>

#include "commands/export.hpp"
#include "commands/export_timer.hpp"
#include "image/encode.hpp"
#include "image/intake_fixtures.hpp"
#include "image/output_test_support.hpp"
#include "processing/hex_color.hpp"
#include "processing/pixel_probe.hpp"

using namespace vrl;
using namespace vrl::testing;
using commands::ExportRequest;
using image::RgbImage;

namespace {

// The border folded round the frame is depth minus overlap, and the picture covers the face plus
// the overlap on both sides. With the defaults a 600 x 400 face gives a 606 x 406 mm picture, a 22
// mm border and a 25 mm margin. The arguments are positional, so a test that changes only the dpi
// has to spell out the three lengths before it.
model::CanvasConfig canvas_mm(double w, double h, double depth = 25, double overlap = 3, double back = 25,
                              uint32_t dpi = 300, model::WrapMethod wrap = model::WrapMethod::mirror()) {
    model::CanvasConfig c;
    c.width_mm = w;
    c.height_mm = h;
    c.frame_depth_mm = depth;
    c.overlap_mm = overlap;
    c.back_margin_mm = back;
    c.output_dpi = dpi;
    c.wrap_method = wrap;
    return c;
}

// A fake RGB display profile: a plausible header and recognisable bytes.
std::vector<uint8_t> rgb_profile(size_t n = 3000) {
    std::vector<uint8_t> p(n);
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(i * 13 + 1);
    // The header fields are written over the pattern, so the fill has to come first. An ICC
    // profile starts with its own size, high byte first: 3000 becomes 00 00 0B B8. The last field
    // ends at byte 40, so n must be at least that.
    p[0] = static_cast<uint8_t>(n >> 24);
    p[1] = static_cast<uint8_t>(n >> 16);
    p[2] = static_cast<uint8_t>(n >> 8);
    p[3] = static_cast<uint8_t>(n);
    // Device class, colour space and connection space, four characters each, at offsets 12, 16 and
    // 20. The count of 12 leaves out the literal's NUL.
    std::memcpy(p.data() + 12, "mntrRGB XYZ ", 12);
    std::memcpy(p.data() + 36, "acsp", 4);
    return p;
}

// Segments placed right after SOI of a JPEG: an APP2 ICC profile (in pieces when large) and/or a comment.
test::Bytes with_segments(const test::Bytes& jpeg, const std::vector<uint8_t>* icc, const std::string* comment) {
    std::vector<test::Bytes> segs;
    if (icc) {
        // A JPEG segment's length field counts itself and ends at 65535. Taking off 2 length
        // bytes, the 12-byte tag and 2 counter bytes leaves 65519 for the profile. The division
        // rounds up: 3000 bytes make one piece, 70000 make two, of 65519 and 4481 bytes.
        const size_t piece = 65519, n = (icc->size() + piece - 1) / piece;
        for (size_t i = 0; i < n; ++i) {
            static constexpr char kTag[] = "ICC_PROFILE";  // with its NUL
            test::Bytes payload(std::begin(kTag), std::end(kTag));
            // The piece number starts at 1 and is followed by the total, which lets a reader put
            // the profile together again. Both are single bytes, so 255 pieces is the limit.
            payload.push_back(static_cast<uint8_t>(i + 1));
            payload.push_back(static_cast<uint8_t>(n));
            payload.insert(payload.end(), icc->begin() + static_cast<ptrdiff_t>(i * piece),
                           icc->begin() + static_cast<ptrdiff_t>(std::min(icc->size(), (i + 1) * piece)));
            segs.push_back(test::segment(0xE2, payload));
        }
    }
    if (comment) segs.push_back(test::segment(0xFE, test::Bytes(comment->begin(), comment->end())));
    return test::insert_after_soi(jpeg, segs);
}

// A null icc or comment leaves that segment out. The pixels go through lossy JPEG encoding, so
// tests on the result use thresholds for colours or compare two exports of the same source, not
// the pixels of img.
std::string write_source_jpeg(const TempDir& dir, const std::string& name, const RgbImage& img,
                              const std::vector<uint8_t>* icc = nullptr, const std::string* comment = nullptr) {
    auto bytes = image::encode_jpeg(img, 95);
    EXPECT_TRUE(bytes.ok());
    std::string path = dir.file(name);
    test::write_bytes(path, with_segments(*bytes, icc, comment));
    return path;
}

// A small job: 60 x 40 mm face, 5 mm depth, 1 mm overlap, 5 mm back margin.
ExportRequest small_job(const std::string& src, const std::string& out) {
    // The picture with its overlap is 62 x 42 mm, the border 4 mm and the margin 5 mm. A 720 x 480
    // source reaches 290 dpi on that, below the 300 asked for, so tests that need exactly 300
    // bring a larger source. Markers and the direction marker are off, which keeps the margin
    // blank unless a test switches something on.
    ExportRequest r;
    r.image_path = src;
    r.output_path = out;
    r.canvas = canvas_mm(60, 40, 5, 1, 5, 300);
    r.export_config.format = model::ExportFormat::Tiff;
    r.export_config.include_markers = false;
    r.markers.show_print_direction = false;
    r.file_name = "src.jpg";
    return r;
}

// True when bbox_not finds no pixel in the region that differs from 255. There is no tolerance, so
// it suits sheets read back from a TIFF and not from a JPEG.
bool all_white(const RgbImage& img, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    return !test::bbox_not(img, 255, x0, y0, x1, y1);
}

}  // namespace

// ---- the rules, on the worked examples ----

TEST(ExportRules, ResolutionRule) {
    struct Case {
        uint32_t w, h;
        model::CanvasConfig canvas;
        uint32_t dpi;
    };
    const auto ref = canvas_mm(600, 400);
    // Pixels are divided by the picture size in inches for both directions, and the smaller result
    // is rounded to the nearest whole number, capped by the canvas and then raised to 72 if lower.
    // For the first case, 6000 / (606 / 25.4) = 251.5 and 4000 / (406 / 25.4) = 250.2, giving 250.
    // The last case shows the rounding: its height gives 299.97, which must become 300. With a cap
    // of 50 the floor wins, so the result may exceed the resolution asked for.
    for (const Case& c : {
             Case{6000, 4000, ref, 250},                                  // dpiW 251, dpiH 250
             Case{6000, 4000, canvas_mm(600, 400, 25, 3, 25, 200), 200},  // capped by outputDpi
             Case{6000, 4000, canvas_mm(600, 400, 25, 3, 25, 50), 72},    // floor after the cap
             Case{500, 300, canvas_mm(1000, 700), 72},                    // far too small: 72
             Case{6000, 4000, canvas_mm(600, 400, 25, 3, 25, 300, model::WrapMethod::of(model::WrapKind::ImageWrap)),
                  226},  // m is the frame depth: 4000 / (450 / 25.4)
             Case{7087, 4724, canvas_mm(600, 400, 25, 0), 300},
         }) {
        EXPECT_EQ(commands::export_resolution(c.w, c.h, c.canvas), c.dpi) << c.w << "x" << c.h;
    }
    // 72 stays 72, 73 is kept.
    EXPECT_EQ(commands::export_resolution(1000, 1000, canvas_mm(25.4 * 1000 / 73, 25.4 * 1000 / 73, 0, 0)), 73u);
}

TEST(ExportRules, TargetSizeGeometryAndCalibration) {
    const auto ref = canvas_mm(600, 400);
    auto t = commands::export_target_size(ref, 250, 1.0, 1.0, false);
    // 606 mm / 25.4 x 250 = 5964.6, and 406 mm gives 3996.1. The overlap on both sides is already
    // part of the picture here.
    EXPECT_EQ(t.width, 5965u);
    EXPECT_EQ(t.height, 3996u);
    auto g = commands::export_geometry(ref, 250, 1.0, 1.0);
    // 25 - 3 = 22 mm, or 216.5 px. Lengths are rounded one by one, so the 246 px depth less the 30
    // px overlap would give 216 instead.
    EXPECT_EQ(g.wrap_px, 217u);
    EXPECT_EQ(g.back_margin_px, 246u);
    EXPECT_EQ(g.frame_depth_px, 246u);
    EXPECT_EQ(g.overlap_px, 30u);
    commands::SheetPlan plan;
    // A false result means no error, and the plan is then filled in. Its size adds border and
    // margin twice to the picture: 5965 + 2 x 217 + 2 x 246 = 6891, and 3996 + 926 = 4922.
    EXPECT_FALSE(commands::check_sheet_size(t, ref.wrap_method, g.wrap_px, g.back_margin_px, &plan));
    EXPECT_EQ(plan.width, 6891u);
    EXPECT_EQ(plan.height, 4922u);

    // Length 1.02, width 0.98: lengthwise the width takes 0.98, crosswise 1.02; borders the mean.
    auto len = commands::export_target_size(ref, 250, 1.02, 0.98, false);
    // The factors belong to the printer's directions, not to the picture's sides, so the last
    // argument decides which one scales the width. Lengthwise this gives 5845 x 4076, crosswise
    // 6084 x 3916.
    EXPECT_EQ(len.width, static_cast<uint32_t>(std::lround(0.98 * 606 / 25.4 * 250)));
    EXPECT_EQ(len.height, static_cast<uint32_t>(std::lround(1.02 * 406 / 25.4 * 250)));
    auto cross = commands::export_target_size(ref, 250, 1.02, 0.98, true);
    EXPECT_EQ(cross.width, static_cast<uint32_t>(std::lround(1.02 * 606 / 25.4 * 250)));
    EXPECT_EQ(cross.height, static_cast<uint32_t>(std::lround(0.98 * 406 / 25.4 * 250)));
    // The border runs round all four sides and takes the mean, (1.02 + 0.98) / 2 = 1, so it stays
    // at 217.
    EXPECT_EQ(commands::export_geometry(ref, 250, 1.02, 0.98).wrap_px, 217u);

    // Overlap beyond the frame depth: no border rather than a negative one.
    EXPECT_EQ(commands::export_geometry(canvas_mm(600, 400, 3, 5), 300, 1, 1).wrap_px, 0u);
}

TEST(ExportRules, CropValidityAndCentredCrop) {
    using model::CropRect;
    EXPECT_TRUE(commands::crop_is_valid(CropRect{100, 0, 900, 500}, 1000, 500));   // x + width = W
    EXPECT_FALSE(commands::crop_is_valid(CropRect{101, 0, 900, 500}, 1000, 500));  // one more
    EXPECT_FALSE(commands::crop_is_valid(CropRect{0, 0, 0, 500}, 1000, 500));
    EXPECT_FALSE(commands::crop_is_valid(CropRect{0, 0, 10, 0}, 1000, 500));
    EXPECT_FALSE(commands::crop_is_valid(CropRect{0, 1, 1000, 500}, 1000, 500));
    // In 32 bits 4294967295 + 2 wraps round to 1 and would pass as inside the image, so the sum
    // has to be checked in a way that can't overflow.
    EXPECT_FALSE(commands::crop_is_valid(CropRect{4294967295u, 0, 2, 1}, 1000, 500));  // no wrap-around

    // The aspect comes from the face alone, 600 / 400 = 1.5. With the overlap counted in, 606 /
    // 406 = 1.493 would cut into the 6000 x 4000 image, which has to stay whole.
    const auto face = canvas_mm(600, 400);
    EXPECT_EQ(commands::centred_crop(6000, 4000, face), (CropRect{0, 0, 6000, 4000}));  // exact aspect
    // 4000 x 1.5 = 6000 columns are kept, and half of the 1000 spare ones are cut from the left.
    // The next case does the same with rows.
    EXPECT_EQ(commands::centred_crop(7000, 4000, face), (CropRect{500, 0, 6000, 4000}));
    EXPECT_EQ(commands::centred_crop(6000, 5000, face), (CropRect{0, 500, 6000, 4000}));
    // One spare column can't be halved: the offset rounds down to 0 and the column is lost on the
    // right.
    EXPECT_EQ(commands::centred_crop(1001, 1000, canvas_mm(100, 100)), (CropRect{0, 0, 1000, 1000}));
}

TEST(ExportRules, HexColours) {
    struct Case {
        const char* text;
        std::array<uint8_t, 3> rgb;
    };
    // Leading # signs are dropped, however many there are, and the first six bytes are read as
    // three pairs. Fewer than six bytes give grey 128 in all channels, while a pair that can't be
    // read gives 128 in its own channel: "zz8000" becomes 128, 128, 0. A plus sign is accepted
    // inside a pair, so "+f" is 15, but "-1" counts as unreadable. The literal with \xa4 is split
    // because a hex escape would otherwise swallow the digits behind it.
    for (const Case& c : {
             Case{"#ff8000", {255, 128, 0}},
             Case{"##ff8000", {255, 128, 0}},
             Case{"ff8000", {255, 128, 0}},
             Case{"#ff8000zz and more", {255, 128, 0}},
             Case{"#ff80", {128, 128, 128}},
             Case{"", {128, 128, 128}},
             Case{"######", {128, 128, 128}},
             Case{"#zz8000", {128, 128, 0}},
             Case{"#+f+f+f", {15, 15, 15}},
             Case{"#ABCdef", {171, 205, 239}},
             Case{"#f\xc3\xa4"
                  "0000",
                  {128, 128, 0}},  // pairs cut inside a multi-byte character
             Case{"#-10000", {128, 0, 0}},
         }) {
        EXPECT_EQ(processing::parse_hex_color(c.text), c.rgb) << c.text;
    }
}

TEST(ExportRules, QuarterTurnAndLabelTexts) {
    RgbImage img(5, 3);
    img.at(1, 0)[0] = 200;  // (x 1, y 0)
    img.at(4, 2)[1] = 100;  // (x 4, y 2)
    RgbImage t = commands::quarter_turn_clockwise(img);
    ASSERT_EQ(t.width, 3u);
    ASSERT_EQ(t.height, 5u);
    // A source pixel (x, y) lands at (height - 1 - y, x), where the source height 3 is the new
    // width. So (1, 0) goes to (2, 1), and (4, 2) to (0, 4).
    EXPECT_EQ(t.at(3 - 1 - 0, 1)[0], 200);  // (H' - 1 - y, x)
    EXPECT_EQ(t.at(3 - 1 - 2, 4)[1], 100);
    // A large image crosses the tiles.
    RgbImage big = noise(301, 157);
    RgbImage bt = commands::quarter_turn_clockwise(big);
    for (uint32_t y = 0; y < big.height; y += 13)
        for (uint32_t x = 0; x < big.width; x += 7)
            ASSERT_EQ(std::memcmp(big.at(x, y), bt.at(big.height - 1 - y, x), 3), 0);

    EXPECT_EQ(commands::edge_label_size_text(canvas_mm(600, 400)), "600 x 400 mm");
    EXPECT_EQ(commands::edge_label_size_text(canvas_mm(600.5, 401.5)), "600 x 402 mm");  // ties to even
    EXPECT_EQ(commands::edge_label_size_text(canvas_mm(299.7, 0.4)), "300 x 0 mm");
    EXPECT_EQ(commands::edge_label_resolution_text(300), "300 DPI");
}

TEST(ExportRules, OrderRecordSwitchesTheLabelOnWithOrderAndItem) {
    TempDir dir("export-order");
    // The order record is a JPEG comment of key=value pairs split by "|". The label takes order
    // and item from it, joined by a slash; customer and size don't appear in the text.
    std::string comment = "order=A17|item=3|customer=Muster|size=600x400";
    std::string with = write_source_jpeg(dir, "with.jpg", photo_like(64, 48), nullptr, &comment);
    std::string without = write_source_jpeg(dir, "without.jpg", photo_like(64, 48));
    model::EdgeLabelConfig off;
    off.enabled = false;
    auto c = commands::edge_label_with_order(off, with);
    EXPECT_TRUE(c.enabled);
    EXPECT_EQ(c.custom_text, "A17/3");
    EXPECT_EQ(std::count(c.fields.begin(), c.fields.end(), model::EdgeLabelField::CustomText), 1);
    // Already there: not added twice.
    auto again = commands::edge_label_with_order(c, with);
    // The config passed in already holds the field from the first call, so the function has to
    // look before it appends.
    EXPECT_EQ(std::count(again.fields.begin(), again.fields.end(), model::EdgeLabelField::CustomText), 1);
    // Without a record the config comes back equal to the one given, still switched off.
    EXPECT_EQ(commands::edge_label_with_order(off, without), off);
}

// ---- whole exports ----

TEST(Export, ReferenceJobGivesTheWorkedExampleSheet) {
    TempDir dir("export-ref");
    const auto profile = rgb_profile();
    std::string src = write_source_jpeg(dir, "ref.jpg", photo_like(6000, 4000), &profile);
    ExportRequest r;
    r.image_path = src;
    r.output_path = dir.file("ref.tif");
    r.canvas = canvas_mm(600, 400);
    r.edge_label.enabled = true;
    r.file_name = "ref.jpg";
    std::vector<std::pair<uint32_t, std::string>> events;
    // Reports are collected in order, so the comparison below checks numbers, texts and sequence
    // at once. The first report expected is step 2; there is none for step 1.
    r.progress = [&](uint32_t step, const std::string& label) { events.emplace_back(step, label); };
    auto out = commands::export_impl(r);
    ASSERT_TRUE(out.ok()) << out.error->message();
    EXPECT_EQ(out.result->width_px, 6891u);
    EXPECT_EQ(out.result->height_px, 4922u);
    EXPECT_EQ(out.result->format, "TIFF");
    EXPECT_EQ(out.result->output_path, r.output_path);
    EXPECT_EQ(out.result->file_size_bytes, std::filesystem::file_size(r.output_path));
    using E = std::pair<uint32_t, std::string>;
    EXPECT_EQ(events, (std::vector<E>{{2, "Skalieren & Wrap\u2026"},
                                      {3, "Marker & Beschriftung\u2026"},
                                      {4, "Datei schreiben\u2026"},
                                      {5, "Abgeschlossen"}}));
    ReadBack back = read_with_libtiff(r.output_path);
    ASSERT_TRUE(back.ok);
    // The resolution stored in the file is the 250 worked out from the source, not the 300 the
    // canvas allows.
    EXPECT_FLOAT_EQ(back.xres, 250);
    EXPECT_TRUE(back.icc == profile);  // the source's profile, unchanged
    // The picture sits inside margin (246) and border (217); a margin corner away from the marks is white.
    EXPECT_FALSE(all_white(back.image, 3000, 2000, 3010, 2010));
    // The picture starts 246 + 217 = 463 px in from the edge, so the block at 3000, 2000 lies well
    // inside it, while 100 to 120 is still within the 246 px margin.
    EXPECT_TRUE(all_white(back.image, 100, 100, 120, 120));
}

TEST(Export, CrosswiseTurnsTheSheetAndItsMarkedCorner) {
    TempDir dir("export-cross");
    // Top-left quarter red, the rest dark blue.
    RgbImage src_img(720, 480);
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 720; ++x) {
            uint8_t* p = src_img.at(x, y);
            // The red area reaches to the middle of the image in both directions, so a turn the
            // wrong way or a mirrored sheet puts it in a different corner.
            bool red = x < 360 && y < 240;
            p[0] = red ? 230 : 10;
            p[1] = 10;
            p[2] = red ? 10 : 120;
        }
    std::string src = write_source_jpeg(dir, "q.jpg", src_img);
    ExportRequest r = small_job(src, dir.file("lengthwise.tif"));
    // A plain green border holds no copy of the picture's red or blue, so the sampled colours can
    // only come from the picture itself.
    r.canvas.wrap_method = model::WrapMethod::solid_color("#00ff00");
    auto a = commands::export_impl(r);
    ASSERT_TRUE(a.ok()) << a.error->message();
    // The same request runs again with just the path and the direction changed. Both calibration
    // factors are left at their defaults, which the exact comparison at the end depends on.
    r.output_path = dir.file("crosswise.tif");
    r.crosswise = true;
    auto b = commands::export_impl(r);
    ASSERT_TRUE(b.ok()) << b.error->message();
    EXPECT_EQ(a.result->width_px, b.result->height_px);
    EXPECT_EQ(a.result->height_px, b.result->width_px);

    ReadBack L = read_with_libtiff(dir.file("lengthwise.tif"));
    ReadBack C = read_with_libtiff(dir.file("crosswise.tif"));
    ASSERT_TRUE(L.ok && C.ok);
    // The red corner: top left lengthwise, top right once turned clockwise.
    const uint32_t w = L.image.width, h = L.image.height;
    // Border and margin put the face 10 mm into an 80 x 60 mm sheet. A quarter of the way in is 20
    // x 15 mm, inside the red corner, which ends at 40 x 30 mm.
    const uint8_t* tl = L.image.at(w / 4, h / 4);
    EXPECT_GT(tl[0], 180);
    // The same point after the turn: x becomes the new width - 1 - h / 4, because the new width is
    // the old height, and y becomes the old x.
    const uint8_t* tr = C.image.at(C.image.width - 1 - h / 4, w / 4);
    EXPECT_GT(tr[0], 180);
    EXPECT_LT(tr[2], 60);
    // Same pixels, turned (no calibration, so the turn is the only difference).
    for (uint32_t y = 0; y < h; y += 17)
        for (uint32_t x = 0; x < w; x += 11)
            ASSERT_EQ(std::memcmp(L.image.at(x, y), C.image.at(h - 1 - y, x), 3), 0) << x << "," << y;
}

TEST(Export, CancelAtEachCheckpointWritesNothing) {
    TempDir dir("export-cancel");
    std::string src = write_source_jpeg(dir, "c.jpg", photo_like(720, 480));
    // Cancel pressed before the run, during the decode (seen at step 2), during markers (seen
    // before writing), and after writing began (no effect).
    struct Case {
        // The flag is raised from inside the progress report for this step, so what the case shows
        // is the next point at which the export looks at it.
        uint32_t cancel_at_step;  // 0: before the export starts
        std::vector<uint32_t> steps;
        bool cancelled;
    };
    // Raised at step 2, the flag stops the run before step 3 is reported. Raised at step 3, it
    // still lets step 4 be reported, because the next check comes after that report and just
    // before the writing; raising it at step 4 meets the same check. Step 5 is reported when the
    // file is already written, so the export succeeds.
    for (const Case& c : {Case{0, {}, true}, Case{2, {2}, true}, Case{3, {2, 3, 4}, true}, Case{4, {2, 3, 4}, true},
                          Case{5, {2, 3, 4, 5}, false}}) {
        SCOPED_TRACE(c.cancel_at_step);
        std::string out = dir.file(fmt::format("c{}.tif", c.cancel_at_step));
        // The target exists beforehand, so a cancelled run has to leave the old content alone, not
        // merely avoid creating a file.
        spit(out, "previous");
        std::atomic<bool> flag{c.cancel_at_step == 0};
        std::vector<uint32_t> steps;
        ExportRequest r = small_job(src, out);
        // The request holds a pointer to the flag, which must therefore outlive the call.
        r.cancel = &flag;
        r.progress = [&](uint32_t step, const std::string&) {
            steps.push_back(step);
            if (step == c.cancel_at_step) flag = true;
        };
        auto res = commands::export_impl(r);
        EXPECT_EQ(steps, c.steps);
        if (c.cancelled) {
            ASSERT_FALSE(res.ok());
            EXPECT_TRUE(res.error->is_cancelled());
            EXPECT_EQ(res.error->message(), "Export cancelled");
            EXPECT_EQ(slurp(out), "previous");
        } else {
            ASSERT_TRUE(res.ok());
            EXPECT_NE(slurp(out), "previous");
        }
    }
    // No temporary files left behind by any of them.
    for (auto& e : std::filesystem::directory_iterator(dir.path))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(Export, JpegCarriesDensityAndTheSourceProfileUnchanged) {
    if (!have_tool("exiftool")) GTEST_SKIP() << "exiftool not installed";
    TempDir dir("export-jpeg");
    const auto profile = rgb_profile(70000);  // two APP2 segments in and out
    std::string with = write_source_jpeg(dir, "with.jpg", photo_like(720, 480), &profile);
    std::string without = write_source_jpeg(dir, "without.jpg", photo_like(720, 480));
    ExportRequest r = small_job(with, dir.file("with-out.jpg"));
    r.export_config.format = model::ExportFormat::Jpeg;
    r.export_config.jpeg_quality = 90;
    auto a = commands::export_impl(r);
    ASSERT_TRUE(a.ok()) << a.error->message();
    EXPECT_EQ(a.result->format, "JPEG");
    // Format and quality carry over from the first run; the source without a profile is the
    // difference that matters.
    r.image_path = without;
    r.output_path = dir.file("without-out.jpg");
    auto b = commands::export_impl(r);
    ASSERT_TRUE(b.ok()) << b.error->message();

    // 480 px over 42 mm: round(480 / (42 / 25.4)) = 290 dpi.
    ASSERT_EQ(commands::export_resolution(720, 480, r.canvas), 290u);
    CommandOutput info = run_command(
        "exiftool -s -JFIF:ResolutionUnit -JFIF:XResolution -JFIF:YResolution -ImageSize " + dir.file("with-out.jpg"));
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(ResolutionUnit\s*: inches)"))) << info.out;
    // The line break in the pattern keeps a longer number such as 2900 from matching. 290 is the
    // resolution reached by the source, not the 300 set in the canvas.
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(XResolution\s*: 290\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(info.out, std::regex(R"(YResolution\s*: 290\n)"))) << info.out;
    EXPECT_TRUE(std::regex_search(
        info.out, std::regex(fmt::format(R"(ImageSize\s*: {}x{})", a.result->width_px, a.result->height_px))))
        << info.out;
    // exiftool warns about the made-up tag table on stderr; only the bytes go to the file.
    CommandOutput icc = run_command("{ exiftool -b -ICC_Profile " + dir.file("with-out.jpg") + " 2>/dev/null; } > " +
                                    dir.file("p.icc"));
    EXPECT_EQ(icc.status, 0);
    // The exported file has to carry the 70000 bytes in two segments again, and exiftool joins
    // them before the comparison.
    EXPECT_TRUE(slurp(dir.file("p.icc")) == std::string(profile.begin(), profile.end()));
    // No profile in, no ICC segment out.
    std::string plain = slurp(dir.file("without-out.jpg"));
    EXPECT_EQ(plain.find("ICC_PROFILE"), std::string::npos);
}

TEST(Export, PdfPageIsTheWrittenSheetAtTheResolution) {
    if (!have_tool("pdfinfo") || !have_tool("qpdf")) GTEST_SKIP() << "poppler-utils/qpdf missing";
    TempDir dir("export-pdf");
    std::string src = write_source_jpeg(dir, "p.jpg", photo_like(720, 480));
    // The factors change the number of pixels but not the dpi, so a calibrated sheet must give a
    // page of a different size. A page fixed to the nominal millimetres would fail the second
    // pair.
    for (auto [fl, fw] : {std::pair{1.0, 1.0}, std::pair{1.03, 0.97}}) {
        for (bool crosswise : {false, true}) {
            SCOPED_TRACE(fmt::format("{} {} {}", fl, fw, crosswise));
            ExportRequest r = small_job(src, dir.file("p.pdf"));
            r.export_config.format = model::ExportFormat::Pdf;
            r.factor_length = fl;
            r.factor_width = fw;
            r.crosswise = crosswise;
            auto out = commands::export_impl(r);
            ASSERT_TRUE(out.ok()) << out.error->message();
            EXPECT_EQ(out.result->format, "PDF");
            // Neither the factors nor the direction enter this rule, so the four passes share one
            // resolution.
            const uint32_t dpi = commands::export_resolution(720, 480, r.canvas);
            CommandOutput info = run_command("pdfinfo " + r.output_path);
            std::smatch m;
            ASSERT_TRUE(std::regex_search(info.out, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")))
                << info.out;
            // A point is 1/72 inch, so pixels / dpi x 72 gives the page size. The tolerance covers
            // the rounding in the text pdfinfo prints.
            EXPECT_NEAR(std::stod(m[1].str()), out.result->width_px * 72.0 / dpi, 0.01);
            EXPECT_NEAR(std::stod(m[2].str()), out.result->height_px * 72.0 / dpi, 0.01);
            EXPECT_EQ(run_command("qpdf --check " + r.output_path).status, 0);
        }
    }
}

TEST(Export, RefusesToOverwriteTheSourceImage) {
    TempDir dir("export-self");
    std::string src = write_source_jpeg(dir, "self.jpg", photo_like(720, 480));
    const std::string before = slurp(src);
    std::filesystem::create_symlink(src, dir.file("link.jpg"));
    std::filesystem::create_hard_link(src, dir.file("hard.jpg"));
    // Four ways to name one file: the path itself, a symbolic link, a hard link and a path with an
    // extra "./". Comparing the strings would catch just the first, so the check has to recognise
    // the file behind the path.
    for (std::string out : {src, dir.file("link.jpg"), dir.file("hard.jpg"), dir.path + "/./self.jpg"}) {
        ExportRequest r = small_job(src, out);
        r.export_config.format = model::ExportFormat::Jpeg;
        auto res = commands::export_impl(r);
        ASSERT_FALSE(res.ok()) << out;
        // rfind with start 0 can match at the beginning alone, which makes it a test for the
        // prefix.
        EXPECT_EQ(res.error->message().rfind("Failed to write file: ", 0), 0u) << res.error->message();
        EXPECT_NE(res.error->message().find("source image"), std::string::npos);
    }
    EXPECT_EQ(slurp(src), before);
    // Moving a finished file onto the link would replace the link itself and leave the source
    // bytes intact, so the byte comparison alone wouldn't notice.
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.jpg")));
}

TEST(Export, SizesAreCheckedBeforeAnyAllocation) {
    TempDir dir("export-size");
    std::string src = write_source_jpeg(dir, "s.jpg", photo_like(720, 480));
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        model::CanvasConfig canvas;
        model::ExportFormat format;
        const char* starts;
    };
    // NaN compares false with everything, so a test such as width <= 0 lets it through; it needs a
    // check of its own. The 20 km canvas would be about 57 by 28 million pixels. The 30 m one is
    // about 85000 px wide, more than the 16-bit size fields of a JPEG can hold, so its error comes
    // from the file format and has a different prefix.
    for (const Case& c : {
             Case{canvas_mm(0, 40), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(-60, 40), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(60, nan), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(inf, 40), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(60, 40, -5), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(60, 40, 5, nan), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(60, 40, 5, 1, -1), model::ExportFormat::Tiff, "Invalid print size: "},
             // A 20 km canvas at 72 dpi: far beyond any sheet that can be allocated.
             Case{canvas_mm(2e7, 1e7), model::ExportFormat::Tiff, "Invalid print size: "},
             Case{canvas_mm(1e300, 1e300), model::ExportFormat::Tiff, "Invalid print size: "},
             // 30 m long at 72 dpi fits in memory but not in a JPEG.
             Case{canvas_mm(30000, 40), model::ExportFormat::Jpeg, "Failed to write file: "},
         }) {
        ExportRequest r = small_job(src, dir.file("s.out"));
        r.canvas = c.canvas;
        r.export_config.format = c.format;
        auto res = commands::export_impl(r);
        ASSERT_FALSE(res.ok());
        EXPECT_EQ(res.error->message().rfind(c.starts, 0), 0u) << res.error->message();
        // The cases share one path, so a file created by any of them would show up here.
        EXPECT_FALSE(std::filesystem::exists(r.output_path));
    }
}

TEST(Export, JpegDensityBeyondSixteenBitsIsRefused) {
    TempDir dir("export-dpi");
    // 720 px over a 1 mm face: 18288 dpi... and over 0.2 mm, 91440 dpi (outputDpi allows it).
    std::string src = write_source_jpeg(dir, "d.jpg", photo_like(720, 720));
    ExportRequest r = small_job(src, dir.file("d.jpg.out"));
    // With no depth, overlap or margin the sheet is just the 720 x 720 picture: 720 / (0.2 / 25.4)
    // = 91440 dpi. The limit of 100000 has to be above that, or the cap would hide the case.
    r.canvas = canvas_mm(0.2, 0.2, 0, 0, 0, 100000);
    r.export_config.format = model::ExportFormat::Jpeg;
    auto res = commands::export_impl(r);
    ASSERT_FALSE(res.ok());
    EXPECT_EQ(res.error->message(),
              "Failed to write file: 91440 dpi does not fit the JPEG density field (at most 65535 dpi)");
    // A TIFF holds it.
    r.export_config.format = model::ExportFormat::Tiff;
    auto tif = commands::export_impl(r);
    ASSERT_TRUE(tif.ok()) << tif.error->message();
    EXPECT_FLOAT_EQ(read_with_libtiff(r.output_path).xres, 91440);
}

TEST(Export, ErrorsOfTheSourceAndTheCrop) {
    TempDir dir("export-errors");
    std::string src = write_source_jpeg(dir, "e.jpg", photo_like(720, 480));
    ExportRequest r = small_job(dir.file("missing.jpg"), dir.file("e.tif"));
    auto missing = commands::export_impl(r);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error->message().rfind("Failed to open image: ", 0), 0u) << missing.error->message();

    r.image_path = src;
    // 1 + 720 = 721 reaches one column past the image. The crop of exactly 720 x 480 below must
    // pass.
    r.crop = model::CropRect{1, 0, 720, 480};
    auto bad = commands::export_impl(r);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error->message(), "Crop area is invalid");
    r.crop = model::CropRect{0, 0, 720, 480};
    EXPECT_TRUE(commands::export_impl(r).ok());

    // A folder that does not exist: the writer's message inside the write-failure text.
    r.output_path = dir.file("no/such/folder/e.tif");
    auto unwritable = commands::export_impl(r);
    ASSERT_FALSE(unwritable.ok());
    // Two prefixes in a row: the general write failure, then the TIFF writer's own message.
    EXPECT_EQ(unwritable.error->message().rfind("Failed to write file: Failed to create TIFF: ", 0), 0u)
        << unwritable.error->message();
}

TEST(Export, MissingLogoAndDirectionMarkerWithoutMarkers) {
    TempDir dir("export-extras");
    std::string src = write_source_jpeg(dir, "x.jpg", photo_like(1440, 960));
    ExportRequest r = small_job(src, dir.file("plain.tif"));
    r.canvas = canvas_mm(60, 40, 5, 1, 25, 300);  // a margin wide enough for the marker
    auto plain = commands::export_impl(r);
    ASSERT_TRUE(plain.ok()) << plain.error->message();

    r.output_path = dir.file("extras.tif");
    r.logo = model::LogoProfile{};
    // A logo that can't be loaded must not fail the export: the run below still has to succeed.
    r.logo->file_path = dir.file("no-such-logo.png");
    r.markers.show_print_direction = true;  // drawn even with includeMarkers off
    auto extras = commands::export_impl(r);
    ASSERT_TRUE(extras.ok()) << extras.error->message();

    ReadBack a = read_with_libtiff(dir.file("plain.tif")), b = read_with_libtiff(dir.file("extras.tif"));
    ASSERT_TRUE(a.ok && b.ok);
    // The 1440 x 960 source would reach about 580 dpi, so the cap of 300 applies and 25 mm come to
    // 295 px.
    const uint32_t w = a.image.width, h = a.image.height, m = 295;  // 25 mm at 300 dpi
    // Without markers the margin is blank; the marker sits in the lower left corner only.
    EXPECT_TRUE(all_white(a.image, 0, 0, w, m));
    EXPECT_TRUE(all_white(a.image, 0, h - m, w, h));
    EXPECT_FALSE(all_white(b.image, 0, h - m, m, h));
    EXPECT_TRUE(all_white(b.image, 0, 0, w, m));
    EXPECT_TRUE(all_white(b.image, w - m, h - m, w, h));
}

TEST(Export, OrderRecordPrintsALabelEvenWhenSwitchedOff) {
    TempDir dir("export-orderlabel");
    std::string comment = "order=A17|item=3|customer=Muster|size=600x400";
    // Both files hold the same pixels, so the order comment is the one difference between the two
    // sheets.
    RgbImage img = photo_like(1440, 960);
    std::string with = write_source_jpeg(dir, "with.jpg", img, nullptr, &comment);
    std::string without = write_source_jpeg(dir, "without.jpg", img);
    ExportRequest r = small_job(without, dir.file("without.tif"));
    r.canvas = canvas_mm(60, 40, 5, 1, 15, 300);
    ASSERT_TRUE(commands::export_impl(r).ok());
    r.image_path = with;
    r.output_path = dir.file("with.tif");
    ASSERT_TRUE(commands::export_impl(r).ok());
    ReadBack a = read_with_libtiff(dir.file("without.tif")), b = read_with_libtiff(dir.file("with.tif"));
    ASSERT_TRUE(a.ok && b.ok);
    // 15 / 25.4 x 300 = 177 px; the source is large enough for the full 300 dpi.
    const uint32_t w = a.image.width, h = a.image.height, m = 177;  // 15 mm
    EXPECT_TRUE(all_white(a.image, 0, h - m, w, h));
    EXPECT_FALSE(all_white(b.image, 0, h - m, w, h));  // the label in the bottom margin
}

TEST(Export, TimingLineListsTheSevenStepsOrTheStepsReached) {
    ::setenv("VRL_EXPORT_TIMING", "yes", 1);
    // The switch is read once per process. If another test has already run an export with it off,
    // setting the variable now has no effect, so the test is skipped instead of failing.
    if (!commands::read_export_timing_switch()) GTEST_SKIP() << "the switch was read earlier in this process";
    TempDir dir("export-timing");
    std::string src = write_source_jpeg(dir, "t.jpg", photo_like(720, 480));
    ExportRequest r = small_job(src, dir.file("t.tif"));
    r.file_name = "t.jpg";
    ::testing::internal::CaptureStderr();
    auto ok = commands::export_impl(r);
    r.image_path = dir.file("missing.jpg");
    r.file_name = "missing.jpg";
    auto failed = commands::export_impl(r);
    // The capture ends before the first ASSERT, since leaving the test early would otherwise keep
    // stderr redirected.
    std::string out = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok.ok());
    ASSERT_FALSE(failed.ok());
    std::regex full(R"(\[vrl-timing\] export_impl \(t\.jpg\) total=[0-9]+\.[0-9]ms icc=[0-9.]+ms decode=[0-9.]+ms )"
                    R"(resize=[0-9.]+ms wrap=[0-9.]+ms compose=[0-9.]+ms markers=[0-9.]+ms encode=[0-9.]+ms\n)");
    // The missing source fails in the decode step. The line break straight after icc shows that
    // steps not completed are left out, not printed as zero.
    std::regex partial(R"(\[vrl-timing\] export_impl \(missing\.jpg\) total=[0-9]+\.[0-9]ms icc=[0-9.]+ms\n)");
    EXPECT_TRUE(std::regex_search(out, full)) << out;
    EXPECT_TRUE(std::regex_search(out, partial)) << out;
    // One line for each export, the failed one included, and nothing else on stderr.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}
