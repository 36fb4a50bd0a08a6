/*
 * Builds a small JPEG picture of a finished canvas print and reports the pixel sizes the full
 * print would have. The geometry is worked out first, then one of two builders, chosen by the
 * request, returns an RGB sheet with border and white margin already in place. Both follow the
 * same geometry, so the markers, logo, edge label and panel diagram drawn afterwards need not know
 * which one ran. Lengths on the preview are in preview pixels, while the reported sizes come
 * separately from the configured output resolution; the two must not be mixed.
 */
#include "commands/canvas_prepare.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "commands/export.hpp"
#include "commands/image_load.hpp"
#include "commands/multi_panel.hpp"
#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/image_header.hpp"
#include "image/print_file.hpp"
#include "image/resample.hpp"
#include "image/rgb_view.hpp"
#include "model/format.hpp"
#include "model/numeric.hpp"
#include "processing/backside.hpp"
#include "processing/edge_label.hpp"
#include "processing/markers.hpp"
#include "processing/panel_diagram.hpp"
#include "processing/wrap.hpp"

namespace vrl::commands {

model::MarkerConfig preview_marker_default() {
    model::MarkerConfig m;
    m.show_cut_lines = true;
    m.show_fold_lines = true;
    m.show_staple_marks = true;
    m.staple_spacing_mm = 50.0;
    m.line_color = {91, 156, 245};
    m.line_width = 0.2;
    m.show_image_border = false;
    m.show_hanging_points = true;
    m.show_print_direction = false;
    return m;
}

// With a crop, each value is scaled from the full-size to the given source: for a 1000 px wide
// copy of a 4000 px photo, x = 2000 and width = 1000 become 500 and 250.
PixelRect preview_crop(uint32_t pw, uint32_t ph, uint32_t ow, uint32_t oh, const std::optional<model::CropRect>& crop,
                       double width_mm, double height_mm) {
    PixelRect r;
    if (crop) {
        auto sx = [&](uint32_t v) { return model::round_u32(static_cast<double>(v) * pw / ow); };
        auto sy = [&](uint32_t v) { return model::round_u32(static_cast<double>(v) * ph / oh); };
        // The origin stops at the last pixel, so at least one column is left for the width and pw
        // - r.x cannot wrap below zero. The zero test keeps pw - 1 from wrapping on an empty
        // source.
        r.x = pw == 0 ? 0 : std::min(sx(crop->x), pw - 1);
        r.y = ph == 0 ? 0 : std::min(sy(crop->y), ph - 1);
        r.width = std::min(sx(crop->width), pw - r.x);
        r.height = std::min(sy(crop->height), ph - r.y);
    } else {
        const double a = width_mm / height_mm;
        // A source wider than the face loses its sides, otherwise top and bottom. A 1000 x 500
        // source for a 300 x 200 mm face (2.0 against 1.5) keeps 750 x 500 at x = 125.
        if (static_cast<double>(pw) / ph > a) {
            r.width = std::min(model::round_u32(a * ph), pw);
            r.height = ph;
        } else {
            r.width = pw;
            r.height = std::min(model::round_u32(pw / a), ph);
        }
        r.x = (pw - r.width) / 2;
        r.y = (ph - r.height) / 2;
    }
    // Never an empty crop: a canvas of no height or a zero-width crop gives one pixel.
    if (r.width == 0) r.width = 1;
    if (r.height == 0) r.height = 1;
    return r;
}

// For a 460 x 360 mm face with 20 mm overlap and 45 mm frame depth, not an image wrap, the picture
// is 500 x 400 mm. At the default long edge it becomes 1000 x 800 px, 2 px per mm, which gives 50
// px of wrap, 40 of overlap and a preview_dpi of 51.
PreviewGeometry preview_geometry(const model::CanvasConfig& c, std::optional<uint32_t> long_edge) {
    // An image wrap carries the photo over the whole frame depth; the other kinds carry it over
    // the overlap, and the rest of the depth is drawn as a border later.
    const double m = c.wrap_method.kind == model::WrapKind::ImageWrap ? c.frame_depth_mm : c.overlap_mm;
    const double wt = c.width_mm + 2 * m, ht = c.height_mm + 2 * m;
    const double r = wt / ht;
    const uint32_t l = long_edge ? std::clamp<uint32_t>(*long_edge, 500, 8000) : 1000;
    PreviewGeometry g;
    if (r >= 1) {
        g.image_width = l;
        g.image_height = model::round_u32(l / r);
    } else {
        g.image_width = model::round_u32(r * l);
        g.image_height = l;
    }
    const double s = g.image_width / wt;
    g.px_per_mm = s;
    // An overlap deeper than the frame leaves no border to draw, so the difference is held at 0.
    g.wrap_px = model::round_u32(std::max(c.frame_depth_mm - c.overlap_mm, 0.0) * s);
    g.overlap_px = model::round_u32(c.overlap_mm * s);
    g.frame_depth_px = model::round_u32(c.frame_depth_mm * s);
    g.back_margin_px = model::round_u32(c.back_margin_mm * s);
    // On a huge canvas the scale could round to 0 dpi, so 1 is the least the drawing routines are
    // given.
    g.preview_dpi = std::max<uint32_t>(1, model::round_u32(s * 25.4));
    return g;
}

// At 254 dpi a 400 x 300 mm face with 20 mm depth and 5 mm margin gives 4500 x 3500 px. The export
// may differ, because export_resolution can lower the dpi for a small crop and calibration factors
// scale its picture.
model::CanvasPrepareResult output_sizes(const model::CanvasConfig& c) {
    model::CanvasPrepareResult r;
    const double dpi = c.output_dpi;
    const double edge = 2 * (c.frame_depth_mm + c.back_margin_mm);
    r.output_width_px = model::round_u32((c.width_mm + edge) / 25.4 * dpi);
    r.output_height_px = model::round_u32((c.height_mm + edge) / 25.4 * dpi);
    r.frame_depth_px = model::round_u32(c.frame_depth_mm / 25.4 * dpi);
    r.back_margin_px = model::round_u32(c.back_margin_mm / 25.4 * dpi);
    return r;
}

}  // namespace vrl::commands

namespace vrl::commands {
namespace {

model::Error load_error(const std::string& message) { return model::err("Failed to open image: " + message); }

// The preview sheet of the full-size source: the crop's rows resampled as they are decoded,
// straight into the sheet, the border and margin drawn there (the source is never held whole).
model::Result<image::RgbImage> full_source_sheet(const PrepareCanvasArgs& a, const PreviewGeometry& g) {
    auto rows = image::open_rgb_rows(a.image_path);
    if (!rows) return load_error(rows.error());
    const uint32_t w = (*rows)->width(), h = (*rows)->height();
    if (w == 0 || h == 0) return load_error("Image decode failed: the image has no pixels");
    // The source is full size here, so both size pairs are equal and the crop is only clamped, not
    // scaled.
    const PixelRect c = preview_crop(w, h, w, h, a.crop, a.config.width_mm, a.config.height_mm);
    // A very long, narrow canvas can round its short side to 0, which check_sheet_size would
    // refuse.
    const PixelSize picture{std::max<uint32_t>(g.image_width, 1), std::max<uint32_t>(g.image_height, 1)};
    // This has to come before make_print_sheet, which adds the sides up in 32 bits and allocates;
    // the check adds them in 64.
    if (auto bad = check_sheet_size(picture, a.config.wrap_method, g.wrap_px, g.back_margin_px))
        return model::err("Preview generation failed: " + *bad);
    const uint32_t k = sheet_wrap_px(picture, a.config.wrap_method, g.wrap_px);
    auto [sheet, frame, pic] = make_print_sheet(picture, k, g.back_margin_px);
    (*rows)->crop(c.x, c.y, c.width, c.height);
    if (model::Status st = image::resample_rows(**rows, c.width, c.height, picture.width, picture.height,
                                                image::ResampleFilter::Triangle, pic.data, pic.stride);
        !st)
        return load_error(st.error());
    processing::wrap_in_place(frame, a.config.wrap_method, k, a.feather.value_or(3));
    // The sheet starts zeroed, so without this fill the margin would stay black.
    fill_back_margin(sheet, g.back_margin_px);
    return sheet;
}

// The preview sheet of a reduced copy of the source (the page's, or one decoded for the preview).
model::Result<image::RgbImage> preview_source_sheet(const PrepareCanvasArgs& a, const PreviewGeometry& g) {
    // Source pixels and the full size the crop refers to.
    image::DecodedImage source;
    uint32_t ow = 0, oh = 0;
    // All three values are needed: without the original size the crop could not be scaled to the
    // page's copy, so the file is decoded instead.
    if (a.source_preview && a.orig_width && a.orig_height) {
        auto bytes = image::data_url_bytes(*a.source_preview);
        if (!bytes) return load_error(bytes.error());
        auto img = image::decode_image_bytes(*bytes);
        if (!img) return load_error("Image decode failed: " + img.error());
        source = std::move(img).value();
        ow = *a.orig_width;
        oh = *a.orig_height;
    } else {
        auto img = load_preview_source(a.image_path);
        if (!img) return load_error(img.error());
        source = std::move(img).value();
        auto full = image::read_image_size(a.image_path, image::ImageFormat::Jpeg);
        // If the full size cannot be read, the crop is taken to be in the pixels of the decoded
        // copy.
        ow = full.ok() ? full->width : source.width;
        oh = full.ok() ? full->height : source.height;
    }
    // Tested before preview_crop, which answers with at least one pixel even for an empty source.
    if (source.width == 0 || source.height == 0) return load_error("Image decode failed: the image has no pixels");

    // Crop and the picture at preview size.
    const PixelRect c =
        preview_crop(source.width, source.height, ow, oh, a.crop, a.config.width_mm, a.config.height_mm);
    auto cropped = image::crop_to_rgb(source, c.x, c.y, c.width, c.height);
    if (!cropped) return load_error(cropped.error());
    // The uncropped pixels are released before the resample allocates its result.
    source = image::DecodedImage{};
    const PixelSize picture{std::max<uint32_t>(g.image_width, 1), std::max<uint32_t>(g.image_height, 1)};
    if (auto bad = check_sheet_size(picture, a.config.wrap_method, g.wrap_px, g.back_margin_px))
        return model::err("Preview generation failed: " + *bad);
    image::RgbImage pic = image::resample(*cropped, picture.width, picture.height, image::ResampleFilter::Triangle);
    *cropped = image::RgbImage{};

    // Border and back margin.
    return add_back_margin(
        processing::apply_wrap(std::move(pic), a.config.wrap_method, g.wrap_px, a.feather.value_or(3)),
        g.back_margin_px);
}

}  // namespace

model::Result<model::CanvasPrepareResult> prepare_canvas_impl(const PrepareCanvasArgs& a) {
    const PreviewGeometry g = preview_geometry(a.config, a.preview_long_edge);
    auto made = a.full_source.value_or(false) ? full_source_sheet(a, g) : preview_source_sheet(a, g);
    if (!made) return std::move(made).take_error();
    image::RgbImage sheet = std::move(made).value();

    // Markers as configured (the preview has no includeMarkers switch and no direction marker).
    processing::draw_markers(sheet, g.back_margin_px, g.frame_depth_px, g.preview_dpi,
                             a.marker_config.value_or(preview_marker_default()));

    // Logo, left out silently when its file cannot be read.
    if (a.logo_profile) {
        if (auto logo = image::decode_image_file_by_content(a.logo_profile->file_path); logo.ok())
            processing::overlay_logo(sheet, g.back_margin_px, *logo, *a.logo_profile);
    }

    // Edge label.
    const model::EdgeLabelConfig label = a.edge_label_config.value_or(model::edge_label_config_default());
    if (label.enabled) {
        const std::string size_text =
            fmt::format("{} x {} mm", model::fmt_fixed(a.config.width_mm, 0), model::fmt_fixed(a.config.height_mm, 0));
        // The label is drawn at the preview's dpi, but its text names the configured output
        // resolution.
        processing::draw_edge_label(sheet, g.back_margin_px, g.frame_depth_px, g.overlap_px, g.preview_dpi, label,
                                    a.file_name.value_or(""), size_text, fmt::format("{} DPI", a.config.output_dpi));
    }

    // Panel diagram, also with the label itself off.
    const bool wants_diagram =
        std::find(label.fields.begin(), label.fields.end(), model::EdgeLabelField::PanelDiagram) != label.fields.end();
    if (a.multi_panel_config && a.current_panel_index && wants_diagram) {
        // The label's placement counts here even when the label is disabled, as label.enabled is
        // not consulted.
        const bool beside_label =
            label.alignment == model::TextAlignment::Right &&
            (label.position == model::LabelPosition::Top || label.position == model::LabelPosition::Bottom);
        processing::draw_panel_diagram(sheet, processing::panel_diagram_of(*a.multi_panel_config),
                                       *a.current_panel_index, g.back_margin_px, g.frame_depth_px, !beside_label);
    }

    // JPEG data URL and the full-resolution sizes.
    auto jpeg = image::encode_jpeg(sheet, 80);
    if (!jpeg) return model::err("Preview generation failed: " + jpeg.error());
    // These are sizes of the full print, not of the JPEG returned with them; the collage preview
    // reports its own sheet instead.
    model::CanvasPrepareResult r = output_sizes(a.config);
    r.preview_data_url = "data:image/jpeg;base64," + image::base64_encode(*jpeg);
    return r;
}

}  // namespace vrl::commands
