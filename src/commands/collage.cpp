/*
 * Composes several photos on one canvas face and finishes the result as a print file or as a small
 * preview. Both paths widen the face by the wrap band, move the items by the same band, let the
 * collage renderer paint them, and then add border, margin, markers, logo and label. The export
 * works at the output resolution with calibration factors, and refuses impossible sizes before it
 * allocates pixels. The preview picks a resolution from the face and returns a data URL. The two
 * paths repeat the same steps in separate code, so a change to geometry or drawing order in one
 * has to be weighed for the other.
 */
#include "commands/collage.hpp"

#include <sys/stat.h>

#include <cmath>
#include <fmt/format.h>

#include "commands/export.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/encode.hpp"
#include "image/base64.hpp"
#include "image/image_limits.hpp"
#include "image/jpeg_stamp.hpp"
#include "image/pdf_writer.hpp"
#include "image/resample.hpp"
#include "image/rgb_view.hpp"
#include "image/scaling.hpp"
#include "image/sheet_rows.hpp"
#include "image/tiff_writer.hpp"
#include "model/atomic_file.hpp"
#include "model/errors.hpp"
#include "model/numeric.hpp"
#include "processing/backside.hpp"
#include "processing/collage.hpp"
#include "processing/edge_label.hpp"
#include "processing/markers.hpp"
#include "processing/print_direction_marker.hpp"
#include "processing/wrap.hpp"
#include "utils/icc/icc.hpp"

namespace vrl::commands {
namespace {

using image::RgbImage;
using model::ExportError;

// The band added round the face before composing.
double wrap_band_mm(const model::CanvasConfig& c) {
    // With 40 mm depth and 10 mm overlap an image wrap composes 40 mm on each side; other wraps
    // compose 10 mm and leave 30 mm to the border step. print_size_mm in the single-image export
    // makes the same choice.
    return c.wrap_method.kind == model::WrapKind::ImageWrap ? c.frame_depth_mm : c.overlap_mm;
}

std::string size_error(double w, double h) { return fmt::format("Invalid collage size: {} x {} mm", w, h); }

// Face sizes that can be composed: positive and finite.
model::Status check_face(const model::CanvasConfig& c) {
    auto finite_non_negative = [](double v) { return std::isfinite(v) && v >= 0; };
    // Writing !(x > 0) instead of x <= 0 also turns away NaN; infinity passes that test and needs
    // the isfinite calls.
    if (!(c.width_mm > 0) || !(c.height_mm > 0) || !std::isfinite(c.width_mm) || !std::isfinite(c.height_mm) ||
        !finite_non_negative(c.frame_depth_mm) || !finite_non_negative(c.overlap_mm) ||
        !finite_non_negative(c.back_margin_mm))
        return model::err(size_error(c.width_mm, c.height_mm));
    return model::ok_status();
}

// The final sheet must be allocatable before anything is composed.
model::Status check_sheet(double w_px, double h_px, const model::CanvasConfig& c) {
    // The range is tested while the sizes are still doubles, because converting a NaN or
    // out-of-range double to an integer is undefined.
    if (!std::isfinite(w_px) || !std::isfinite(h_px) || w_px < 1 || h_px < 1 || w_px > 4294967295.0 ||
        h_px > 4294967295.0)
        return model::err(size_error(c.width_mm, c.height_mm));
    auto st = image::check_image_size(uint64_t(w_px), uint64_t(h_px), 3);
    if (!st) return model::err(fmt::format("{}: {}", size_error(c.width_mm, c.height_mm), st.error()));
    return model::ok_status();
}

// Item positions count from the corner of the face, but the composed area starts m further out.
// With a 20 mm band an item at x = 0 moves to 20, and one at -5 lands at 15, inside the band. The
// caller's collage is left unchanged.
std::vector<model::CollageItem> shifted_items(const model::CollageConfig& collage, double m, bool keep_previews) {
    std::vector<model::CollageItem> items = collage.items;
    for (auto& it : items) {
        it.x += m;
        it.y += m;
        // A print is composed from the source files, never from the page's reduced copies.
        if (!keep_previews) it.source_preview.reset();
    }
    return items;
}

// Only the preview comes through here; the export calls wrap_in_place with its own feather of 3,
// so the two values must be kept equal.
RgbImage wrap_collage(RgbImage img, const model::WrapMethod& wrap, uint32_t w) {
    // The mirror wrap of a collage always feathers 3 px.
    return processing::apply_wrap(std::move(img), wrap, w, 3);
}

void draw_logo(RgbImage& sheet, uint32_t b, const std::optional<model::LogoProfile>& logo) {
    if (!logo) return;
    auto decoded = image::load_rgb_image(logo->file_path);
    if (!decoded) return;  // a missing logo is drawn without
    // Transparency is not kept: the logo is placed as RGB.
    processing::overlay_logo(sheet, b, image::to_decoded(image::to_rgb(std::move(*decoded))), *logo);
}

// Gives 0 when the file cannot be examined, so a finished export is still reported as a success.
uint64_t file_size(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? uint64_t(st.st_size) : 0;
}

// std::round takes halves away from zero, so 300.5 mm is printed as 301.
std::string label_size_text(const model::CanvasConfig& c) {
    return fmt::format("{} x {} mm", int64_t(std::round(c.width_mm)), int64_t(std::round(c.height_mm)));
}

}  // namespace

bool collage_is_crosswise(std::optional<model::PrintOrientation> requested,
                          std::optional<model::PrintOrientation> profile_default) {
    if (requested) return *requested == model::PrintOrientation::Crosswise;
    // An empty profile default compares unequal to Crosswise, so with neither value set the print
    // is not crosswise.
    return profile_default == model::PrintOrientation::Crosswise;
}

// Runs in a fixed order: size and path checks, composing, border and margin, drawing, then
// encoding. The sheet stays unturned throughout, and a crosswise job is turned only as its rows
// are written.
model::Result<model::ExportResult> export_collage_impl(const CollageExportRequest& r) {
    const model::CanvasConfig& c = r.canvas;
    if (auto st = check_face(c); !st) return std::move(st).take_error();
    const double dpi = c.output_dpi;
    const double m = wrap_band_mm(c);
    // A crosswise sheet is turned a quarter when written, so its horizontal axis ends up along the
    // paper's length and takes the length factor. With factors 1.01 (length) and 0.99 (width), gx
    // is 1.01 when crosswise and 0.99 otherwise.
    const double gx = r.crosswise ? r.factor_length : r.factor_width;
    const double gy = r.crosswise ? r.factor_width : r.factor_length;
    // Border, overlap and margin have one pixel width for both axes, so they are scaled by the
    // mean of the two factors.
    const double k = (r.factor_length + r.factor_width) * 0.5;
    auto px = [&](double v) { return model::round_u32(v * k / 25.4 * dpi); };
    const bool image_wrap = c.wrap_method.kind == model::WrapKind::ImageWrap;

    // Size checks before any pixel is allocated: the composed face, its calibrated size and
    // the finished sheet.
    const double face_w = std::round((c.width_mm + 2 * m) / 25.4 * dpi);
    const double face_h = std::round((c.height_mm + 2 * m) / 25.4 * dpi);
    if (auto st = check_sheet(face_w, face_h, c); !st) return std::move(st).take_error();
    const double cal_w = std::round(face_w * gx), cal_h = std::round(face_h * gy);
    // The band of an image wrap already covers the whole frame depth, leaving no border to add.
    const uint32_t wrap_px = image_wrap ? 0 : px(std::max(c.frame_depth_mm - c.overlap_mm, 0.0));
    const uint32_t b = px(c.back_margin_mm);
    {
        // Here the size includes the border. It uses wrap_px before sheet_wrap_px caps it to the
        // picture's sides, so the check covers at least the border that is really drawn.
        double pic_w =
            image_wrap ? std::round(gx * (c.width_mm + 2 * c.frame_depth_mm) / 25.4 * dpi) : cal_w + 2.0 * wrap_px;
        double pic_h =
            image_wrap ? std::round(gy * (c.height_mm + 2 * c.frame_depth_mm) / 25.4 * dpi) : cal_h + 2.0 * wrap_px;
        if (auto st = check_sheet(pic_w + 2.0 * b, pic_h + 2.0 * b, c); !st) return std::move(st).take_error();
        // The calibrated face can be an intermediate image of its own in an image wrap, so it is
        // checked apart from the sheet. The minimum of 1 matches the one applied to tw and th
        // below.
        if (auto st = check_sheet(std::max(cal_w, 1.0), std::max(cal_h, 1.0), c); !st)
            return std::move(st).take_error();
    }
    // The source photos are never overwritten.
    for (const auto& it : r.collage.items)
        if (it.image_path)
            if (auto bad = check_output_is_not_source(r.output_path, *it.image_path))
                return ExportError::write_failed(*bad).error();
    // The comparison is by device and inode, so another path to the same file is caught as well,
    // while an output that does not exist yet passes.
    if (r.collage.background_image_path)
        if (auto bad = check_output_is_not_source(r.output_path, *r.collage.background_image_path))
            return ExportError::write_failed(*bad).error();

    processing::CollageBackground bg;
    bg.color = r.collage.background_color;
    bg.image_path = r.collage.background_image_path;
    bg.pos_x = r.collage.background_pos_x;
    bg.pos_y = r.collage.background_pos_y;
    bg.scale = r.collage.background_scale;
    // The sheet is made once at its final size; the face is composed (or resampled, when the
    // calibration or the image wrap scales it) into its place there, the border and the margin
    // drawn around it.
    const uint32_t fw = uint32_t(face_w), fh = uint32_t(face_h);
    const uint32_t tw = std::max(model::round_u32(fw * gx), 1u), th = std::max(model::round_u32(fh * gy), 1u);
    PixelSize pic{tw, th};
    if (image_wrap)
        pic = {model::round_u32(gx * (c.width_mm + 2 * c.frame_depth_mm) / 25.4 * dpi),
               model::round_u32(gy * (c.height_mm + 2 * c.frame_depth_mm) / 25.4 * dpi)};
    // A picture side of 0 is one black pixel wide, as the resize gives it.
    const bool black = pic.width == 0 || pic.height == 0;
    pic = {std::max(pic.width, 1u), std::max(pic.height, 1u)};
    // The same capped border must go to make_print_sheet and wrap_in_place, or the border drawn
    // would not fit the space left for it.
    const uint32_t kb = sheet_wrap_px(pic, c.wrap_method, wrap_px);
    // Both views point into the sheet's pixels and own nothing, so the sheet must outlive them.
    auto [sheet, frame, place] = make_print_sheet(pic, kb, b);
    const auto items = shifted_items(r.collage, m, false);
    // Scaled by the factors, then (an image wrap) to the wrapped size; a step to the size it
    // already has is a copy and is left out.
    const bool by_factors = tw != fw || th != fh;
    const PixelSize scaled = by_factors ? PixelSize{tw, th} : PixelSize{fw, fh};
    // The two sizes can differ by rounding alone. A face of 130.4 px with a factor of 1.01 is
    // first rounded to 130 and then scaled to 131, while the wrapped size is rounded once, from
    // 131.7 to 132.
    const bool to_wrapped = image_wrap && (scaled.width != pic.width || scaled.height != pic.height);
    if (black) {
        // The sheet's buffer is zero already.
    } else if (!by_factors && !to_wrapped) {
        // With no scaling left to do, as with both factors at 1, the renderer paints directly into
        // the sheet and no separate face is held.
        processing::render_collage_into(place, items, bg, dpi);
    } else {
        // The resampler reads the composed face whole, so the face is made on its own first.
        RgbImage face = processing::render_collage(items, c.width_mm + 2 * m, c.height_mm + 2 * m, bg, dpi, false, 0);
        // Only a face that needs both steps is resized here; a single step is done by resize_into,
        // whose target already has the final size.
        if (by_factors && to_wrapped) face = image::resize_rgb_image(face, tw, th);
        image::resize_into(face, place);
    }
    if (!image_wrap) processing::wrap_in_place(frame, c.wrap_method, kb, 3);  // a collage's mirror feathers 3 px
    // The fill overwrites the whole margin, so it must come before anything is drawn there.
    fill_back_margin(sheet, b);
    // These are the sides as composed: a crosswise sheet of 3000 x 2000 is reported that way
    // although its file is 2000 x 3000.
    const uint32_t sheet_w = sheet.width, sheet_h = sheet.height;
    const uint32_t idpi = c.output_dpi;

    processing::draw_markers(sheet, b, px(c.frame_depth_mm), idpi, r.markers);
    draw_logo(sheet, b, r.logo);
    if (r.edge_label)
        processing::draw_edge_label(sheet, b, px(c.frame_depth_mm), px(c.overlap_mm), idpi, *r.edge_label, "Collage",
                                    label_size_text(c), fmt::format("{} DPI", c.output_dpi));
    // A crosswise collage is written turned, its rows turned by the writer (no turned copy).
    const auto captions = std::make_pair(r.factor_length, r.factor_width);
    if (r.markers.show_print_direction) {
        if (r.crosswise) processing::draw_print_direction_marker_turned(sheet, b, idpi, captions);
        else processing::draw_print_direction_marker(sheet, b, idpi, captions);
    }
    // The writers read their rows from the sheet itself, so all drawing must be finished by now.
    const image::SheetRows rows = r.crosswise ? image::SheetRows::turned(sheet) : image::SheetRows::of(sheet);

    // The first profile among the items, in list order.
    std::optional<utils::IccProfile> profile;
    for (const auto& it : r.collage.items) {
        if (!it.image_path) continue;
        profile = utils::source_icc_profile(*it.image_path);
        if (profile) break;
    }

    std::string format;
    switch (r.export_config.format) {
        case model::ExportFormat::Pdf: {
            format = "pdf";
            // The PDF writer is not handed the colour profile; the JPEG and TIFF branches are.
            auto st = image::write_pdf(r.output_path, rows, idpi);
            if (!st) return ExportError::write_failed(st.error()).error();
            break;
        }
        case model::ExportFormat::Jpeg: {
            format = "jpeg";
            // The density is stored in 16 bits, and the cast below would turn 70000 dpi into 4464.
            if (idpi > 65535)
                return ExportError::write_failed(fmt::format("resolution {} dpi does not fit a JPEG", idpi)).error();
            // Written from TurboJPEG's buffer: the encoded file is not copied.
            image::JpegBuffer jpeg;
            if (model::Status st = image::compress_jpeg(rows, r.export_config.jpeg_quality, jpeg); !st)
                return ExportError::write_failed(fmt::format("turbojpeg compress failed: {}", st.error())).error();
            const std::span<uint8_t> bytes(jpeg.data, jpeg.size);
            // Stamped in place through the span, before the branch, so the file carries the
            // resolution with or without a profile.
            image::set_jpeg_dpi(bytes, uint16_t(idpi));
            auto st = profile ? model::write_file_atomic(r.output_path, image::embed_icc_in_jpeg(bytes, *profile))
                              : model::write_file_atomic(r.output_path, bytes);
            if (!st) return ExportError::write_failed(st.error()).error();
            break;
        }
        case model::ExportFormat::Tiff: {
            format = "tiff";
            auto st = image::write_tiff(r.output_path, rows, idpi, profile, r.export_config.tiff_compression);
            if (!st) return ExportError::write_failed(st.error()).error();
            break;
        }
    }
    return model::ExportResult{r.output_path, sheet_w, sheet_h, file_size(r.output_path), format};
}

// The pixel width is 800 for a wide or square face and a proportional share of 800 for a tall one.
// Both 508 x 254 mm (800 px over 20 inches) and 254 x 508 mm (400 px over 10 inches) give 40.
model::Result<double> collage_preview_resolution(double w, double h) {
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return model::err(size_error(w, h));
    const double s = w / h >= 1.0 ? 800.0 : double(model::round_u32(w / h * 800.0));
    // A face so narrow that its width rounds to 0 px would give a resolution of 0, so it is
    // refused.
    if (s < 1) return model::err(size_error(w, h));
    return s / (w / 25.4);
}

model::Result<model::CanvasPrepareResult> prepare_collage_preview_impl(
    const model::CollageConfig& collage, const model::CanvasConfig& c,
    const std::optional<model::MarkerConfig>& markers, const std::optional<model::EdgeLabelConfig>& edge_label,
    const std::optional<model::LogoProfile>& logo) {
    if (auto st = check_face(c); !st) return std::move(st).take_error();
    auto p_res = collage_preview_resolution(c.width_mm, c.height_mm);
    if (!p_res) return std::move(p_res).take_error();
    const double p = *p_res;
    // Lengths are converted with the uncut resolution and no calibration factor; at 40 pixels per
    // inch 25.4 mm is 40 px.
    auto q = [&](double v) { return model::round_u32(v / 25.4 * p); };
    const double m = wrap_band_mm(c);
    const bool image_wrap = c.wrap_method.kind == model::WrapKind::ImageWrap;
    const uint32_t wrap_px = image_wrap ? 0 : q(std::max(c.frame_depth_mm - c.overlap_mm, 0.0));
    const uint32_t b = q(c.back_margin_mm);
    {
        double fw = std::round((c.width_mm + 2 * m) / 25.4 * p), fh = std::round((c.height_mm + 2 * m) / 25.4 * p);
        if (auto st = check_sheet(fw + 2.0 * (wrap_px + b), fh + 2.0 * (wrap_px + b), c); !st)
            return std::move(st).take_error();
        // The image wrap is resampled to a size rounded by q, so that size is checked too.
        if (image_wrap)
            if (auto st = check_sheet(q(c.width_mm + 2 * c.frame_depth_mm) + 2.0 * b,
                                      q(c.height_mm + 2 * c.frame_depth_mm) + 2.0 * b, c);
                !st)
                return std::move(st).take_error();
    }

    processing::CollageBackground bg;
    bg.color = collage.background_color;
    bg.image_path = collage.background_image_path;
    bg.pos_x = collage.background_pos_x;
    bg.pos_y = collage.background_pos_y;
    bg.scale = collage.background_scale;
    // The items keep the page's reduced copies here, unlike in the export.
    RgbImage img = processing::render_collage(shifted_items(collage, m, true), c.width_mm + 2 * m, c.height_mm + 2 * m,
                                              bg, p, true, 1200);

    if (image_wrap) {
        img = image::resample(img, std::max(q(c.width_mm + 2 * c.frame_depth_mm), 1u),
                              std::max(q(c.height_mm + 2 * c.frame_depth_mm), 1u), image::ResampleFilter::Triangle);
    } else {
        img = wrap_collage(std::move(img), c.wrap_method, wrap_px);
    }
    RgbImage sheet = add_back_margin(img, b);
    // The sheet holds its own copy of the picture, so this one is released before drawing and
    // encoding.
    img = RgbImage();
    // The drawing routines take the preview resolution cut to a whole number.
    const uint32_t idpi = model::sat_u32(p);
    // Without marker settings nothing is drawn; the single-image preview falls back to defaults
    // instead.
    if (markers) processing::draw_markers(sheet, b, q(c.frame_depth_mm), idpi, *markers);
    draw_logo(sheet, b, logo);
    if (edge_label)
        processing::draw_edge_label(sheet, b, q(c.frame_depth_mm), q(c.overlap_mm), idpi, *edge_label, "Collage",
                                    label_size_text(c), "");

    image::JpegBuffer jpeg;
    if (model::Status st = image::compress_jpeg(sheet, 80, jpeg); !st)
        return model::err(fmt::format("JPEG encode failed: turbojpeg compress failed: {}", st.error()));
    model::CanvasPrepareResult out;
    out.preview_data_url = "data:image/jpeg;base64," + image::base64_encode({jpeg.data, jpeg.size});
    // The sizes describe the preview sheet itself, margin included, not the print at its output
    // resolution.
    out.output_width_px = sheet.width;
    out.output_height_px = sheet.height;
    out.frame_depth_px = q(c.frame_depth_mm);
    out.back_margin_px = b;
    return out;
}

}  // namespace vrl::commands
