// Panels, triptych parts, collage items, the full-size preview and the reduced copies of large
// sources take their pixels from the source's rows (decoded per panel, or read from one shared
// decode) straight into their sheets. Each must hold the
// pixels that the whole decode gives when cropped, resized, wrapped and margined as separate images, whatever the
// format, the layout its decoder gives, the crop and the wrap.
#include <gtest/gtest.h>

#include <turbojpeg.h>

#include <fmt/format.h>

#include "commands/canvas_prepare.hpp"
#include "commands/export.hpp"
#include "commands/image_load.hpp"
#include "commands/multi_panel.hpp"
#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/scaling.hpp"
#include "image/test_files.hpp"
#include "processing/collage.hpp"
#include "processing/panel_diagram.hpp"
#include "processing/triptych.hpp"
#include "processing/wrap.hpp"

namespace vrl::commands {
namespace {

using test::TempDir;

// Compresses at quality 90 with TurboJPEG, from RGB or, for TJPF_GRAY, from one byte per pixel.
// Subsampling and flags come from the caller, which is how one picture becomes a sequential or a
// progressive file.
test::Bytes tj_jpeg(const image::RgbImage& img, int subsamp, int flags, int pixel_format = TJPF_RGB) {
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> grey;
    const uint8_t* src = img.pixels.data();
    int pitch = static_cast<int>(img.stride());
    if (pixel_format == TJPF_GRAY) {
        grey.resize(size_t{img.width} * img.height);
        // The green byte of each RGB triple stands for the grey value: pixel 2 reads index 7. This
        // relies on rows without padding, and the pitch becomes one byte per pixel.
        for (size_t i = 0; i < grey.size(); ++i) grey[i] = img.pixels[3 * i + 1];
        src = grey.data();
        pitch = static_cast<int>(img.width);
    }
    // buf starts null with size 0, so TurboJPEG allocates the output. That memory belongs to the
    // library and has to be copied into out before tjFree releases it.
    EXPECT_EQ(tjCompress2(tj, src, static_cast<int>(img.width), pitch, static_cast<int>(img.height), pixel_format, &buf,
                          &size, subsamp, 90, flags),
              0);
    test::Bytes out(buf, buf + size);
    tjFree(buf);
    tjDestroy(tj);
    return out;
}

// A linear congruential generator whose uint32_t arithmetic wraps at 2^32 by definition. The same
// seed gives the same bytes on every run, so a failure can be repeated. The top byte is used
// because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return v;
}

// The panel rectangles and crops below are written for 240 by 160 pixels, with 239 and 159 as the
// last column and row. Changing the size means working out those cases again.
constexpr uint32_t kW = 240, kH = 160;

// Sources of every route: sequential JPEGs are decoded per panel, the others once for all panels;
// their decoders give RGB8, grey, CMYK, 16-bit and alpha layouts.
struct Source {
    const char* name;
    test::Bytes bytes;
};
// The sample buffers must match the layout: n * 6 bytes are three channels of two bytes, n * 4 are
// CMYK or RGBA, n * 2 are grey with alpha. Each noise buffer has its own seed.
std::vector<Source> sources(uint32_t w = kW, uint32_t h = kH) {
    const image::RgbImage photo = test::photo_like(w, h, 5);
    const size_t n = size_t{w} * h;
    return {
        {"baseline.jpg", tj_jpeg(photo, TJSAMP_420, 0)},
        {"grey.jpg", tj_jpeg(photo, TJSAMP_GRAY, 0, TJPF_GRAY)},
        {"cmyk.jpg", test::make_cmyk_jpeg_pixels(w, h, noise(n * 4, 3))},
        {"progressive.jpg", tj_jpeg(photo, TJSAMP_422, TJFLAG_PROGRESSIVE)},
        {"rgb.png",
         test::make_png_spec({.width = w, .height = h, .color_type = 2, .bit_depth = 8, .samples = photo.pixels})},
        {"rgb16.png",
         test::make_png_spec({.width = w, .height = h, .color_type = 2, .bit_depth = 16, .samples = noise(n * 6, 4)})},
        {"rgba.png",
         test::make_png_spec({.width = w, .height = h, .color_type = 6, .bit_depth = 8, .samples = noise(n * 4, 5)})},
        {"rgb.tif", test::make_tiff(w, h, 3, 8, photo.pixels)},
        {"grey-alpha.tif", test::make_tiff(w, h, 2, 8, noise(n * 2, 6))},
    };
}

// The whole decode as a lossless copy the page could have sent: what the pre-streaming path read.
std::string whole_data_url(const image::DecodedImage& whole) {
    // Every layout is reduced to 8-bit RGB here, before anything is cropped or resized. PNG adds
    // no loss, so the copy holds exactly the pixels of the decode.
    const image::RgbImage rgb = image::to_rgb(whole);
    return "data:image/png;base64," +
           image::base64_encode(test::make_png_spec(
               {.width = rgb.width, .height = rgb.height, .color_type = 2, .bit_depth = 8, .samples = rgb.pixels}));
}

model::CanvasConfig face(double w_mm, double h_mm, model::WrapKind wrap) {
    model::CanvasConfig c;
    c.width_mm = w_mm;
    c.height_mm = h_mm;
    c.frame_depth_mm = 6;
    c.overlap_mm = 2;
    c.back_margin_mm = 8;  // 31 px at 100 dpi: room for the panel diagram
    c.wrap_method.kind = wrap;
    c.wrap_method.color = "#3366cc";
    c.output_dpi = 100;
    return c;
}

model::EdgeLabelConfig no_label() {
    model::EdgeLabelConfig l = model::edge_label_config_default();
    // The expected sheets carry no label, so one in the written file would fail the comparison.
    l.enabled = false;
    return l;
}

model::ExportConfig plain_tiff() {
    model::ExportConfig e;
    // The files are compared pixel for pixel, which a lossy format such as JPEG would not survive.
    // Markers are off because expected_sheet draws none.
    e.format = model::ExportFormat::Tiff;
    e.include_markers = false;
    return e;
}

// The sheet the whole decode gives for `picture` on `canvas`, as separate images; with the panel
// diagram of `set` for a multi-panel sheet.
image::RgbImage expected_sheet(const image::RgbImage& picture, const model::CanvasConfig& canvas, uint32_t feather,
                               const model::MultiPanelConfig* set = nullptr, size_t position = 0) {
    // The resolution is worked out from this picture's pixels, not from the whole source, so
    // panels of one source need not share it. Geometry and target size must use the same dpi, or
    // wrap and face would not fit each other.
    const uint32_t dpi = export_resolution(picture.width, picture.height, canvas);
    const ExportGeometry g = export_geometry(canvas, dpi, 1.0, 1.0);
    const PixelSize t = export_target_size(canvas, dpi, 1.0, 1.0, false);
    // The order matters: the wrap is made from the resized picture because g.wrap_px counts sheet
    // pixels, and the margin goes around the finished wrap.
    image::RgbImage sheet = add_back_margin(processing::apply_wrap(image::resize_rgb_image(picture, t.width, t.height),
                                                                   canvas.wrap_method, g.wrap_px, feather),
                                            g.back_margin_px);
    // The diagram comes last, on the sheet that already has its back margin. The triptych test
    // passes no set, so its sheets are expected without one.
    if (set)
        processing::draw_panel_diagram(sheet, processing::panel_diagram_of(*set), position, g.back_margin_px, 0, true);
    return sheet;
}

// The sides are checked before the pixels, because images of 2 by 3 and 3 by 2 hold equally many
// bytes. A failing ASSERT leaves only this helper, so the caller goes on with its next file.
void expect_file_holds(const std::string& path, const image::RgbImage& want, const std::string& what) {
    auto got = image::load_rgb_image(path);
    ASSERT_TRUE(got.ok()) << what << ": " << got.error();
    ASSERT_EQ(got->width, want.width) << what;
    ASSERT_EQ(got->height, want.height) << what;
    EXPECT_TRUE(image::to_rgb(std::move(*got)).pixels == want.pixels) << what;
}

TEST(StreamedSources, MultiPanelFilesHoldTheWholeDecodesSheetsForEveryFormatAndCrop) {
    struct Panel {
        model::PanelSourceRect rect;  // as the page sends it
        model::CropRect pixels;       // the source pixels it stands for
    };
    // Position and size are rounded separately, then cut at 240 by 160. x 100.6 becomes 101 and
    // width 99.5 becomes 100; y 80.5 becomes 81 and height 79.4 becomes 79. Width 200 from x 130
    // is cut to 110, and the empty rectangle at 900, 700 becomes the single pixel at 239, 159.
    struct Case {
        const char* what;
        model::WrapKind wrap;
        std::vector<Panel> panels;
    } cases[] = {
        {"side by side, the second cut at the right edge",
         model::WrapKind::Mirror,
         {{{0, 0, 0, 120, 160}, {0, 0, 120, 160}}, {{1, 130, 0, 200, 160}, {130, 0, 110, 160}}}},
        {"a grid with fractional edges",
         model::WrapKind::Stretch,
         {{{0, 0, 0, 100.4, 80}, {0, 0, 100, 80}},
          {{1, 100.6, 0, 99.5, 80.2}, {101, 0, 100, 80}},
          {{2, 0, 80.5, 240, 79.4}, {0, 81, 240, 79}}}},
        {"overlapping bands, one below the other's start",
         model::WrapKind::AverageColor,
         {{{0, 20, 10, 60, 140}, {20, 10, 60, 140}}, {{1, 90, 100, 150, 60}, {90, 100, 150, 60}}}},
        {"one panel inside", model::WrapKind::SolidColor, {{{0, 10.2, 5, 150, 140}, {10, 5, 150, 140}}}},
        {"outside the image and empty: one corner pixel",
         model::WrapKind::ImageWrap,
         {{{0, 0, 0, 240, 160}, {0, 0, 240, 160}}, {{1, 900, 700, 0, 0}, {239, 159, 1, 1}}}},
    };
    TempDir dir("panel-stream");
    for (const Source& src : sources()) {
        const std::string path = dir.file(src.name);
        test::write_bytes(path, src.bytes);
        auto whole = image::load_rgb_image(path);
        ASSERT_TRUE(whole.ok()) << src.name << ": " << whole.error();
        int n = 0;
        for (const Case& c : cases) {
            MultiPanelArgs a;
            a.image_path = path;
            a.output_dir = dir.file(fmt::format("{}-{}", src.name, n++));
            std::filesystem::create_directory(a.output_dir);
            for (const Panel& p : c.panels) {
                // Index 0 is 40 mm wide, index 1 is 50 and index 2 is 60, so a sheet made with
                // another panel's size does not match. Definitions and rectangles are pushed in
                // step, because entry i of one belongs to entry i of the other.
                a.multi_panel_config.panels.push_back({p.rect.index, 40 + 10.0 * p.rect.index, 50});
                a.panel_rects.push_back(p.rect);
            }
            // The panels do not get this 100 by 50 mm size: their expected sheets use each
            // definition's own size with the rest of the canvas.
            a.canvas_config = face(100, 50, c.wrap);
            a.export_config = plain_tiff();
            a.edge_label_config = no_label();
            const PanelExportOutcome out = export_multi_panel_impl(a, {}, nullptr, {});
            ASSERT_TRUE(out.ok()) << src.name << ", " << c.what << ": " << out.error->message();
            ASSERT_EQ(out.results.size(), c.panels.size());
            for (size_t i = 0; i < c.panels.size(); ++i) {
                const model::CropRect r = c.panels[i].pixels;
                const model::PanelDefinition& def = a.multi_panel_config.panels[i];
                // The crop uses the rounded pixels, not the rectangle sent. The feather of 3 is
                // not set in the args, so it has to equal what the export uses when none is given.
                const image::RgbImage want =
                    expected_sheet(*image::crop_to_rgb(*whole, r.x, r.y, r.width, r.height),
                                   face(def.width_mm, def.height_mm, c.wrap), 3, &a.multi_panel_config, i);
                expect_file_holds(out.results[i].output_path, want,
                                  fmt::format("{}, {}, panel {}", src.name, c.what, i + 1));
            }
        }
    }
}

TEST(StreamedSources, TriptychFilesHoldTheWholeDecodesSheetsForEveryFormatAndCrop) {
    struct Case {
        const char* what;
        uint32_t parts;
        std::optional<model::CropRect> crop;
        model::WrapKind wrap;
    } cases[] = {
        {"three parts of the centred crop", 3, std::nullopt, model::WrapKind::Mirror},
        {"two parts of a crop off the corner", 2, model::CropRect{37, 21, 171, 99}, model::WrapKind::Stretch},
        {"five parts of a crop one pixel high", 5, model::CropRect{3, 150, 230, 1}, model::WrapKind::SolidColor},
    };
    TempDir dir("triptych-stream");
    for (const Source& src : sources()) {
        const std::string path = dir.file(src.name);
        test::write_bytes(path, src.bytes);
        auto whole = image::load_rgb_image(path);
        ASSERT_TRUE(whole.ok()) << src.name << ": " << whole.error();
        int n = 0;
        for (const Case& c : cases) {
            TriptychArgs a;
            a.image_path = path;
            a.output_dir = dir.file(fmt::format("{}-{}", src.name, n++));
            std::filesystem::create_directory(a.output_dir);
            a.config = face(150, 50, c.wrap);
            a.triptych_config.panel_count = c.parts;
            a.triptych_config.gap_mm = 4;
            a.export_config = plain_tiff();
            a.edge_label_config = no_label();
            a.crop = c.crop;
            a.feather = 2;
            const PanelExportOutcome out = export_triptych_impl(a, {});
            ASSERT_TRUE(out.ok()) << src.name << ", " << c.what << ": " << out.error->message();

            // A missing crop stands for the centred one, which depends on source size and canvas.
            // kW and kH are right because sources() is called without a size here.
            const model::CropRect crop = c.crop.value_or(centred_crop(kW, kH, a.config));
            const image::RgbImage cropped = *image::crop_to_rgb(*whole, crop.x, crop.y, crop.width, crop.height);
            // The rectangles are worked out for the width of the crop, not of the source, so the
            // parts have to be cut from the cropped image.
            const auto rects = processing::triptych_panel_rects(a.config, a.triptych_config, crop.width);
            const auto parts = processing::crop_triptych_panels(cropped, rects);
            ASSERT_EQ(out.results.size(), parts.size());
            for (size_t i = 0; i < parts.size(); ++i) {
                // Each part is expected as a canvas of its own: it keeps depth, margin and wrap of
                // the whole but takes its size in millimetres from its rectangle.
                model::CanvasConfig part = a.config;
                part.width_mm = rects[i].width_mm;
                part.height_mm = rects[i].height_mm;
                expect_file_holds(out.results[i].output_path, expected_sheet(parts[i], part, 2),
                                  fmt::format("{}, {}, part {}", src.name, c.what, i + 1));
            }
        }
    }
}

// Both sides go through render_collage and differ only in where their pixels come from. The test
// therefore shows that the two routes agree, not that the layout itself is right.
TEST(StreamedSources, CollageItemsAndBackgroundAreTheWholeDecodesForEveryFormatAndCrop) {
    struct Case {
        const char* what;
        double w_mm, h_mm, rotation;
        // A crop that reaches past the image is cut: 90 by 90 from 200, 120 leaves 40 by 40
        // pixels. A size of 0 stands for one pixel, here the last of the first row.
        std::optional<model::CropRect> crop;
    } cases[] = {
        {"no crop: the centred part of the item's shape", 30, 45, 0, std::nullopt},
        {"a crop inside, enlarged", 50, 20, 7, model::CropRect{17, 9, 101, 43}},
        {"a crop beyond the image's corner, cut there", 25, 25, 0, model::CropRect{200, 120, 90, 90}},
        {"a crop of one pixel", 12, 8, 180, model::CropRect{239, 0, 0, 0}},
    };
    TempDir dir("collage-stream");
    for (const Source& src : sources()) {
        const std::string path = dir.file(src.name);
        test::write_bytes(path, src.bytes);
        auto whole = image::load_rgb_image(path);
        ASSERT_TRUE(whole.ok()) << src.name << ": " << whole.error();
        const std::string whole_url = whole_data_url(*whole);
        const std::string whole_png = dir.file(std::string(src.name) + ".whole.png");
        const image::RgbImage rgb = image::to_rgb(*whole);
        test::write_bytes(
            whole_png,
            test::make_png_spec(
                {.width = rgb.width, .height = rgb.height, .color_type = 2, .bit_depth = 8, .samples = rgb.pixels}));
        for (const Case& c : cases) {
            model::CollageItem it;
            it.id = "a";
            it.image_path = path;
            it.x = 4;
            it.y = 3;
            it.width_mm = c.w_mm;
            it.height_mm = c.h_mm;
            it.rotation = c.rotation;
            it.crop_rect = c.crop;
            model::CollageItem from_whole = it;
            from_whole.source_preview = whole_url;
            // The source as the background photograph too, its whole decode as a plain RGB PNG.
            processing::CollageBackground bg, bg_whole;
            bg.image_path = path;
            bg_whole.image_path = whole_png;
            bg.pos_x = bg_whole.pos_x = 0.3;
            bg.scale = bg_whole.scale = 1.5;
            // 127 dpi is exactly 5 px per mm, so the 30 by 45 mm item covers 150 by 225 px, and
            // the crop of 101 by 43 px is enlarged to 250 by 100.
            const double dpi = 127;
            const image::RgbImage got = processing::render_collage({it}, 70, 60, bg, dpi, false, 0);
            const image::RgbImage want = processing::render_collage({from_whole}, 70, 60, bg_whole, dpi, false, 0);
            EXPECT_TRUE(got.pixels == want.pixels) << src.name << ", " << c.what;
            // A preview shrinks a source beyond its limit before it takes the item's part.
            const image::RgbImage got_preview = processing::render_collage({it}, 70, 60, bg, 50, true, 100);
            const image::RgbImage want_preview =
                processing::render_collage({from_whole}, 70, 60, bg_whole, 50, true, 100);
            EXPECT_TRUE(got_preview.pixels == want_preview.pixels) << src.name << ", " << c.what << ", preview";
        }
    }
}

TEST(StreamedSources, FullSizePreviewIsTheWholeDecodesForEveryFormatAndCrop) {
    struct Case {
        const char* what;
        std::optional<model::CropRect> crop;
        model::WrapKind wrap;
        uint32_t long_edge;
    } cases[] = {
        {"the centred crop, enlarged", std::nullopt, model::WrapKind::Mirror, 900},
        {"a crop inside", model::CropRect{31, 17, 150, 101}, model::WrapKind::Stretch, 500},
        {"a crop beyond the corner, cut there", model::CropRect{200, 100, 400, 400}, model::WrapKind::SolidColor, 640},
        {"a crop of no width: one column", model::CropRect{7, 0, 0, 160}, model::WrapKind::ImageWrap, 500},
    };
    TempDir dir("preview-stream");
    for (const Source& src : sources()) {
        const std::string path = dir.file(src.name);
        test::write_bytes(path, src.bytes);
        auto whole = image::load_rgb_image(path);
        ASSERT_TRUE(whole.ok()) << src.name << ": " << whole.error();
        const std::string whole_url = whole_data_url(*whole);
        for (const Case& c : cases) {
            PrepareCanvasArgs a;
            a.image_path = path;
            a.config = face(60, 40, c.wrap);
            a.crop = c.crop;
            a.preview_long_edge = c.long_edge;
            a.full_source = true;
            PrepareCanvasArgs from_whole = a;
            // From here the requests differ: one reads the file, the other the data URL. That copy
            // is as large as the source, so the stated original size is 240 by 160 and the crop
            // means the same pixels on both sides.
            from_whole.full_source = false;
            from_whole.source_preview = whole_url;
            from_whole.orig_width = kW;
            from_whole.orig_height = kH;
            auto got = prepare_canvas_impl(a);
            auto want = prepare_canvas_impl(from_whole);
            ASSERT_TRUE(got.ok()) << src.name << ", " << c.what << ": " << got.error();
            ASSERT_TRUE(want.ok()) << src.name << ", " << c.what << ": " << want.error();
            // Equal images encoded the same way give equal strings, so one comparison covers size
            // and pixels.
            EXPECT_TRUE(got->preview_data_url == want->preview_data_url) << src.name << ", " << c.what;
        }
    }
}

TEST(StreamedSources, ReducedCopiesAreTheWholeDecodeShrunkForEveryFormatAndSize) {
    // The sizes lie around kSourcePreviewSize and kThumbnailSize, so a change of either constant
    // calls for new ones. A height only just over the limit gives a reduction factor close to 1.
    struct Size {
        uint32_t w, h;
        const char* what;
    } sizes[] = {
        {1240, 700, "wider than the preview"},
        {300, 1003, "taller than the preview by three rows"},
        {kW, kH, "within the preview, beyond the thumbnail"},
    };
    TempDir dir("reduced-stream");
    for (const Size& size : sizes)
        for (const Source& src : sources(size.w, size.h)) {
            // The JPEG route decodes at a reduced scale of its own.
            if (image::file_extension(src.name) == "jpg") continue;
            const std::string path = dir.file(src.name);
            test::write_bytes(path, src.bytes);
            auto whole = image::load_rgb_image(path);
            ASSERT_TRUE(whole.ok()) << src.name << ": " << whole.error();

            const image::DecodedImage want = image::fit_within(*whole, kSourcePreviewSize);
            auto got = load_preview_source(path);
            ASSERT_TRUE(got.ok()) << src.name << ", " << size.what << ": " << got.error();
            EXPECT_EQ(got->width, want.width) << src.name << ", " << size.what;
            EXPECT_EQ(got->height, want.height) << src.name << ", " << size.what;
            // Nothing is converted to RGB here. The layout has to match too, so that equal bytes
            // also mean equal pixels.
            EXPECT_EQ(got->layout, want.layout) << src.name << ", " << size.what;
            EXPECT_TRUE(got->data == want.data) << src.name << ", " << size.what;

            auto thumb = generate_filmstrip_thumbnail_body(path);
            ASSERT_TRUE(thumb.ok()) << src.name << ", " << size.what << ": " << thumb.error();
            // The expected thumbnail is shrunk in one step from the whole decode. One made from
            // the preview copy of the 1240 by 700 source would be resampled twice and would in
            // general differ.
            EXPECT_TRUE(*thumb == *image::encode_jpeg_data_url(image::fit_within(*whole, kThumbnailSize)))
                << src.name << ", " << size.what;
        }
}

}  // namespace
}  // namespace vrl::commands
