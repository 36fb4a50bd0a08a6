#include "commands/export.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/stat.h>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "commands/export_timer.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/image_limits.hpp"
#include "image/order_metadata.hpp"
#include "image/print_file.hpp"
#include "image/resample.hpp"
#include "image/scaling.hpp"
#include "image/rgb_view.hpp"
#include "model/numeric.hpp"
#include "processing/edge_label.hpp"
#include "processing/backside.hpp"
#include "processing/markers.hpp"
#include "processing/print_direction_marker.hpp"
#include "processing/wrap.hpp"
#include "utils/icc/icc.hpp"

namespace vrl::commands {

using image::RgbImage;
using model::ExportError;

namespace {

// Largest side TurboJPEG (and so the JPEG and PDF outputs) can encode.
constexpr uint32_t kJpegMaxSide = 65535;

uint32_t mm_to_px(double mm, double k, uint32_t dpi) { return model::round_u32(mm * k / 25.4 * dpi); }

bool cancelled(const ExportRequest& r) { return r.cancel && r.cancel->load(); }

void report(const ExportRequest& r, uint32_t step, std::string_view label) {
    if (r.progress) r.progress(step, std::string(label));
}

// The JFIF density fields are 16 bits: a larger resolution would print at a wrong size.
std::string jpeg_density_refusal(uint32_t dpi) {
    return fmt::format("{} dpi does not fit the JPEG density field (at most 65535 dpi)", dpi);
}

ExportImplResult fail(ExportError e) {
    ExportImplResult r;
    r.error = std::move(e);
    return r;
}

}  // namespace

// ---- rules ----

PrintSizeMm print_size_mm(const model::CanvasConfig& c) {
    const double m = c.wrap_method.kind == model::WrapKind::ImageWrap ? c.frame_depth_mm : c.overlap_mm;
    return {c.width_mm + 2 * m, c.height_mm + 2 * m};
}

uint32_t export_resolution(uint32_t crop_w, uint32_t crop_h, const model::CanvasConfig& canvas) {
    const PrintSizeMm p = print_size_mm(canvas);
    const uint32_t dpi_w = model::round_u32(crop_w / (p.width / 25.4));
    const uint32_t dpi_h = model::round_u32(crop_h / (p.height / 25.4));
    uint32_t dpi = std::min({dpi_w, dpi_h, canvas.output_dpi});
    if (dpi < 73) dpi = 72;
    return dpi;
}

PixelSize export_target_size(const model::CanvasConfig& canvas, uint32_t dpi, double factor_length,
                             double factor_width, bool crosswise) {
    const PrintSizeMm p = print_size_mm(canvas);
    const double wf = crosswise ? factor_length : factor_width;
    const double hf = crosswise ? factor_width : factor_length;
    return {model::round_u32(wf * p.width / 25.4 * dpi), model::round_u32(hf * p.height / 25.4 * dpi)};
}

ExportGeometry export_geometry(const model::CanvasConfig& c, uint32_t dpi, double factor_length,
                               double factor_width) {
    ExportGeometry g;
    g.dpi = dpi;
    g.k_mean = (factor_length + factor_width) * 0.5;
    g.wrap_px = mm_to_px(std::max(c.frame_depth_mm - c.overlap_mm, 0.0), g.k_mean, dpi);
    g.overlap_px = mm_to_px(c.overlap_mm, g.k_mean, dpi);
    g.frame_depth_px = mm_to_px(c.frame_depth_mm, g.k_mean, dpi);
    g.back_margin_px = mm_to_px(c.back_margin_mm, g.k_mean, dpi);
    return g;
}

std::optional<std::string> check_canvas_lengths(const model::CanvasConfig& c) {
    auto positive = [](double v) { return std::isfinite(v) && v > 0; };
    auto non_negative = [](double v) { return std::isfinite(v) && v >= 0; };
    if (!positive(c.width_mm) || !positive(c.height_mm))
        return fmt::format("the canvas must be wider and higher than 0 mm (got {} x {} mm)", c.width_mm, c.height_mm);
    if (!non_negative(c.frame_depth_mm)) return fmt::format("frame depth of {} mm", c.frame_depth_mm);
    if (!non_negative(c.overlap_mm)) return fmt::format("overlap of {} mm", c.overlap_mm);
    if (!non_negative(c.back_margin_mm)) return fmt::format("back margin of {} mm", c.back_margin_mm);
    return std::nullopt;
}

std::optional<std::string> check_sheet_size(PixelSize picture, const model::WrapMethod& wrap, uint32_t wrap_px,
                                            uint32_t back_margin_px, SheetPlan* plan) {
    if (picture.width == 0 || picture.height == 0)
        return fmt::format("the picture would be {} x {} pixels", picture.width, picture.height);
    const uint64_t k = wrap.kind == model::WrapKind::ImageWrap
                           ? 0
                           : std::min<uint64_t>({wrap_px, picture.width, picture.height});
    const uint64_t w = picture.width + 2 * k + 2 * uint64_t{back_margin_px};
    const uint64_t h = picture.height + 2 * k + 2 * uint64_t{back_margin_px};
    if (model::Status st = image::check_image_size(w, h, 3); !st)
        return fmt::format("a sheet of {} x {} pixels cannot be made: {}", w, h, st.error());
    if (w > 0xFFFFFFFFull || h > 0xFFFFFFFFull) return fmt::format("a sheet of {} x {} pixels is too large", w, h);
    if (plan) *plan = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
    return std::nullopt;
}

model::CropRect centred_crop(uint32_t w, uint32_t h, const model::CanvasConfig& canvas) {
    const double a = canvas.width_mm / canvas.height_mm;
    uint32_t cw = w, ch = h;
    if (static_cast<double>(w) / static_cast<double>(h) > a) cw = std::min(model::round_u32(a * h), w);
    else ch = std::min(model::round_u32(w / a), h);
    return {(w > cw ? w - cw : 0) / 2, (h > ch ? h - ch : 0) / 2, cw, ch};
}

bool crop_is_valid(const model::CropRect& c, uint32_t w, uint32_t h) {
    return uint64_t{c.x} + c.width <= w && uint64_t{c.y} + c.height <= h && c.width > 0 && c.height > 0;
}

// ---- composition steps ----

uint32_t sheet_wrap_px(PixelSize picture, const model::WrapMethod& wrap, uint32_t wrap_px) {
    if (wrap.kind == model::WrapKind::ImageWrap) return 0;
    return std::min({wrap_px, picture.width, picture.height});
}

PrintSheet make_print_sheet(PixelSize picture, uint32_t border_px, uint32_t margin_px) {
    PrintSheet s;
    s.image.width = picture.width + 2 * border_px + 2 * margin_px;
    s.image.height = picture.height + 2 * border_px + 2 * margin_px;
    s.image.pixels = image::zeroed_buffer(static_cast<size_t>(s.image.width) * s.image.height * 3, false);
    s.frame = image::sub_view(image::view_of(s.image), margin_px, margin_px, picture.width + 2 * border_px,
                              picture.height + 2 * border_px);
    s.picture = image::sub_view(s.frame, border_px, border_px, picture.width, picture.height);
    return s;
}

void fill_back_margin(RgbImage& sheet, uint32_t m) {
    if (m == 0) return;
    const size_t side = static_cast<size_t>(m) * 3, row = sheet.stride();
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, sheet.height, 64), [&](const tbb::blocked_range<uint32_t>& r) {
        for (uint32_t y = r.begin(); y != r.end(); ++y) {
            uint8_t* p = sheet.row(y);
            if (y < m || y >= sheet.height - m) {
                std::memset(p, 255, row);
            } else {
                std::memset(p, 255, side);
                std::memset(p + row - side, 255, side);
            }
        }
    });
}

RgbImage add_back_margin(const RgbImage& picture, uint32_t m) {
    // Allocated once at its final size, white; the picture's rows are copied in parallel.
    RgbImage sheet(picture.width + 2 * m, picture.height + 2 * m, 255);
    const size_t side = static_cast<size_t>(m) * 3;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, picture.height, 64), [&](const tbb::blocked_range<uint32_t>& r) {
        for (uint32_t y = r.begin(); y != r.end(); ++y) std::memcpy(sheet.row(y + m) + side, picture.row(y), picture.stride());
    });
    return sheet;
}

RgbImage quarter_turn_clockwise(const RgbImage& src) {
    RgbImage out;
    out.width = src.height;
    out.height = src.width;
    out.pixels.resize(src.pixels.size());
    const uint32_t ow = out.width;
    // Tiles keep both the rows read and the rows written in cache.
    constexpr uint32_t kTile = 64;
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, src.height, kTile), [&](const tbb::blocked_range<uint32_t>& r) {
        for (uint32_t x0 = 0; x0 < src.width; x0 += kTile) {
            const uint32_t x1 = std::min(src.width, x0 + kTile);
            for (uint32_t y = r.begin(); y != r.end(); ++y) {
                const uint8_t* s = src.at(x0, y);
                const uint32_t nx = ow - 1 - y;
                for (uint32_t x = x0; x < x1; ++x, s += 3) std::memcpy(out.at(nx, x), s, 3);
            }
        }
    });
    return out;
}

std::string edge_label_size_text(const model::CanvasConfig& c) {
    return fmt::format("{:.0f} x {:.0f} mm", c.width_mm, c.height_mm);
}

std::string edge_label_resolution_text(uint32_t dpi) { return fmt::format("{} DPI", dpi); }

model::EdgeLabelConfig edge_label_with_order(const model::EdgeLabelConfig& config, const std::string& image_path) {
    auto order = image::read_order_metadata(image_path);
    if (!order) return config;
    model::EdgeLabelConfig c = config;
    c.custom_text = fmt::format("{}/{}", order->order, order->item);
    c.enabled = true;
    if (std::find(c.fields.begin(), c.fields.end(), model::EdgeLabelField::CustomText) == c.fields.end())
        c.fields.push_back(model::EdgeLabelField::CustomText);
    return c;
}

std::optional<std::string> check_output_is_not_source(const std::string& output_path, const std::string& image_path) {
    struct stat out {}, src {};
    if (::stat(output_path.c_str(), &out) != 0 || ::stat(image_path.c_str(), &src) != 0) return std::nullopt;
    if (out.st_dev == src.st_dev && out.st_ino == src.st_ino)
        return fmt::format("{} is the source image itself; choose another file name", output_path);
    return std::nullopt;
}

// ---- the pipeline ----

ExportImplResult export_impl(const ExportRequest& r) {
    const model::CanvasConfig& canvas = r.canvas;
    const model::ExportFormat format = r.export_config.format;

    // An order record in the source puts its order and item on the edge label.
    const model::EdgeLabelConfig label = edge_label_with_order(r.edge_label, r.image_path);

    // The timing line (VRL_EXPORT_TIMING) measures from here.
    ExportTimer timer("export_impl", r.file_name);

    // Refusals that need no pixels: a nonsensical canvas, or a target that is the source.
    if (auto why = check_canvas_lengths(canvas)) return fail(ExportError::invalid_size(*why));
    if (auto why = check_output_is_not_source(r.output_path, r.image_path)) return fail(ExportError::write_failed(*why));

    // The source's colour profile goes into the output unchanged.
    std::optional<utils::IccProfile> profile = utils::source_icc_profile(r.image_path);
    timer.mark("icc");

    // First cancel checkpoint: before decoding.
    if (cancelled(r)) return fail(ExportError::cancelled());

    // The source is opened; a JPEG's rows are decoded further down, as the resampler takes them,
    // so its pixels are never held whole.
    uint32_t dpi = 0;
    ExportGeometry g;
    PixelSize target;
    RgbImage sheet;
    {
        auto rows = image::open_rgb_rows(r.image_path);
        if (!rows) return fail(ExportError::open_failed(rows.error()));
        timer.mark("decode");  // a JPEG: its header (and a progressive file's scans); others: all of it
        const uint32_t W = (*rows)->width(), H = (*rows)->height();

        // The page's crop, or the largest centred rectangle of the face's aspect.
        model::CropRect crop;
        if (r.crop) {
            if (!crop_is_valid(*r.crop, W, H)) return fail(ExportError::invalid_crop());
            crop = *r.crop;
        } else {
            crop = centred_crop(W, H, canvas);
            if (crop.width == 0 || crop.height == 0) return fail(ExportError::invalid_crop());
        }

        // Second cancel checkpoint: before resizing.
        report(r, 2, kStepScaleLabel);
        if (cancelled(r)) return fail(ExportError::cancelled());

        // Resolution, pixel geometry and sheet size are settled and checked before the sheet is
        // made, so a sheet that cannot be made or encoded costs no pixel buffer.
        dpi = export_resolution(crop.width, crop.height, canvas);
        g = export_geometry(canvas, dpi, r.factor_length, r.factor_width);
        target = export_target_size(canvas, dpi, r.factor_length, r.factor_width, r.crosswise);
        SheetPlan sheet_plan;
        if (auto why = check_sheet_size(target, canvas.wrap_method, g.wrap_px, g.back_margin_px, &sheet_plan))
            return fail(ExportError::invalid_size(*why));
        if (format == model::ExportFormat::Jpeg && dpi > 65535)
            return fail(ExportError::write_failed(jpeg_density_refusal(dpi)));
        if (format != model::ExportFormat::Tiff && std::max(sheet_plan.width, sheet_plan.height) > kJpegMaxSide)
            return fail(ExportError::write_failed(fmt::format("a JPEG image can be at most {} pixels a side, the sheet is {} x {}",
                                                              kJpegMaxSide, sheet_plan.width, sheet_plan.height)));

        // The crop's rows are resampled (Lanczos3, axes scaled independently) straight into the
        // sheet, where the picture ends up; the border and the margin are drawn around it there.
        const uint32_t k = sheet_wrap_px(target, canvas.wrap_method, g.wrap_px);
        PrintSheet parts;
        try {
            parts = make_print_sheet(target, k, g.back_margin_px);
        } catch (const std::bad_alloc&) {
            return fail(ExportError::invalid_size(fmt::format("a sheet of {} x {} pixels cannot be made: not enough memory",
                                                              sheet_plan.width, sheet_plan.height)));
        }
        sheet = std::move(parts.image);  // the views stay valid: the pixels do not move
        const image::RgbView frame = parts.frame, pic = parts.picture;
        (*rows)->crop(crop.x, crop.y, crop.width, crop.height);
        model::Status resampled = model::ok_status();
        try {
            resampled = image::resample_rows(**rows, crop.width, crop.height, target.width, target.height,
                                             image::ResampleFilter::Lanczos3, pic.data, pic.stride);
        } catch (const std::bad_alloc&) {
            resampled = model::err("Not enough memory to decode the image");
        }
        if (!resampled) return fail(ExportError::open_failed(resampled.error()));
        timer.mark("resize");  // a JPEG: its rows decoded here, beside the resampling

        // The border around the picture, by wrap method.
        processing::wrap_in_place(frame, canvas.wrap_method, k, r.feather);
        timer.mark("wrap");

        // The white back margin around the wrapped picture completes the sheet.
        fill_back_margin(sheet, g.back_margin_px);
        timer.mark("compose");
    }

    // Drawn on the sheet in this order: markers, logo, edge label.
    report(r, 3, kStepMarkersLabel);
    if (r.export_config.include_markers)
        processing::draw_markers(sheet, g.back_margin_px, g.frame_depth_px, dpi, r.markers);
    if (r.logo && !r.logo->file_path.empty()) {
        auto logo_image = image::load_rgb_image(r.logo->file_path);
        if (logo_image) processing::overlay_logo(sheet, g.back_margin_px, *logo_image, *r.logo);
    }
    if (label.enabled)
        processing::draw_edge_label(sheet, g.back_margin_px, g.frame_depth_px, g.overlap_px, dpi, label, r.file_name,
                                    edge_label_size_text(canvas), edge_label_resolution_text(dpi));
    timer.mark("markers");

    // A crosswise print is written turned a quarter clockwise: the writers turn its rows as they
    // take them, so no turned copy is held. The print direction marker goes in the corner of the
    // sheet as it is printed.
    const auto captions = std::make_pair(r.factor_length, r.factor_width);
    if (r.markers.show_print_direction) {
        if (r.crosswise) processing::draw_print_direction_marker_turned(sheet, g.back_margin_px, dpi, captions);
        else processing::draw_print_direction_marker(sheet, g.back_margin_px, dpi, captions);
    }
    const image::SheetRows rows = r.crosswise ? image::SheetRows::turned(sheet) : image::SheetRows::of(sheet);

    // Third cancel checkpoint: before writing.
    report(r, 4, kStepWriteLabel);
    if (cancelled(r)) return fail(ExportError::cancelled());

    // Written atomically in the chosen format, at the export's resolution.
    auto written = image::write_print_file(r.output_path, rows, dpi, r.export_config, profile);
    if (!written) return fail(ExportError::write_failed(written.error()));

    timer.mark("encode");
    report(r, 5, kStepDoneLabel);

    timer.finish();
    ExportImplResult out;
    out.result = std::move(written).value();
    return out;
}

}  // namespace vrl::commands
