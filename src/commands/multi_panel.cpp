#include "commands/multi_panel.hpp"

#include <fmt/format.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <new>

#include "commands/export.hpp"
#include "commands/file_names.hpp"
#include "commands/image_load.hpp"
#include "image/base64.hpp"
#include "image/convert.hpp"
#include "image/decode.hpp"
#include "image/decoded_rows.hpp"
#include "image/decoders.hpp"
#include "image/encode.hpp"
#include "image/image_header.hpp"
#include "image/print_file.hpp"
#include "image/resample.hpp"
#include "image/rgb_view.hpp"
#include "image/scaling.hpp"
#include "model/format.hpp"
#include "model/json.hpp"
#include "model/numeric.hpp"
#include "processing/backside.hpp"
#include "processing/edge_label.hpp"
#include "processing/markers.hpp"
#include "processing/multi_panel.hpp"
#include "processing/panel_diagram.hpp"
#include "processing/print_direction_marker.hpp"
#include "processing/triptych.hpp"
#include "processing/wrap.hpp"
#include "utils/icc/icc.hpp"

namespace vrl::commands {

namespace {

std::string part_text(size_t position, size_t total) { return fmt::format("Teil {}/{}", position + 1, total); }

std::string panel_size_text(double w_mm, double h_mm, const std::string& part) {
    return fmt::format("{} x {} mm ({})", model::fmt_fixed(w_mm, 0), model::fmt_fixed(h_mm, 0), part);
}

// What one panel's sheet is made from, beyond its picture.
struct PanelSheetSpec {
    model::CanvasConfig canvas;  // the panel's face size in widthMm / heightMm
    const model::ExportConfig* export_config = nullptr;
    const model::MarkerConfig* markers = nullptr;
    const model::EdgeLabelConfig* label = nullptr;
    std::string file_name;  // shown by the label
    std::string part;       // "Teil i/n"
    uint32_t feather = 3;
    PanelExportFactors factors;
    const image::DecodedImage* logo = nullptr;
    const model::LogoProfile* logo_profile = nullptr;
    const model::MultiPanelConfig* diagram_of = nullptr;  // multi-panel only
    size_t position = 0;
    const std::optional<utils::IccProfile>* profile = nullptr;
    std::string output_path;
};

// The fields every panel of one export shares; each panel then sets its size, part and path.
PanelSheetSpec shared_panel_spec(const model::CanvasConfig& canvas, const model::ExportConfig& export_config,
                                 const model::MarkerConfig& markers, const model::EdgeLabelConfig& label,
                                 const std::string& image_path, std::optional<uint32_t> feather,
                                 const PanelExportFactors& factors, const std::optional<utils::IccProfile>& profile) {
    PanelSheetSpec s;
    s.canvas = canvas;
    s.export_config = &export_config;
    s.markers = &markers;
    s.label = &label;
    s.file_name = display_name(image_path);
    s.feather = feather.value_or(3);
    s.factors = factors;
    s.profile = &profile;
    return s;
}

// A copy of the rectangle, which must lie inside the image.
image::RgbImage crop_rgb(const image::RgbImage& src, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    image::RgbImage out(w, h);
    for (uint32_t row = 0; row < h; ++row) std::copy_n(src.at(x, y + row), size_t{w} * 3, out.row(row));
    return out;
}

ExportImplResult failed(model::ExportError e) {
    ExportImplResult r;
    r.error = std::move(e);
    return r;
}

// Where the panels' pixels come from. A panel of a sequential JPEG opens the file for itself and
// decodes it as it takes the rows of its rectangle: the compressed bytes are a tenth of the pixels
// and the decode is fast, so a decode per panel costs far less than holding the whole picture.
// Any other source of several panels is decoded once and read by every panel in place: a PNG or
// TIFF opened per panel would hold its file bytes (up to the pixels' size) and decode slowly once
// per panel, a progressive JPEG its coefficients (about the pixels' size) once per panel. A
// progressive JPEG is decoded once through its rows, which hands its coefficients back as the
// picture fills.
class PanelSource {
public:
    // Reads the header, or decodes the whole source when its panels share one decode.
    model::Status open(const std::string& path, size_t panels) {
        path_ = path;
        const std::optional<bool> progressive = jpeg_is_progressive(path);
        if (panels > 1 && progressive == true) return decode_through_rows(path);
        if (panels > 1 && !progressive) {
            auto decoded = image::load_rgb_image(path);
            if (!decoded) return std::move(decoded).take_error();
            decoded_ = std::move(decoded).value();
            width_ = decoded_->width;
            height_ = decoded_->height;
            return model::ok_status();
        }
        auto rows = image::open_rgb_rows(path);
        if (!rows) return std::move(rows).take_error();
        width_ = (*rows)->width();
        height_ = (*rows)->height();
        first_ = std::move(rows).value();
        return model::ok_status();
    }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

    // Rows for one panel; called from the panels' threads.
    model::Result<std::unique_ptr<image::RgbRows>> rows() {
        if (decoded_) return image::rows_of_decoded(*decoded_);
        {
            std::lock_guard lock(mutex_);
            if (first_) return std::move(first_);
        }
        return image::open_rgb_rows(path_);
    }

private:
    // Whether a file the extension calls JPEG is progressive; none for any other file.
    static std::optional<bool> jpeg_is_progressive(const std::string& path) {
        if (image::format_of_extension(image::file_extension(path)) != image::ImageFormat::Jpeg) return std::nullopt;
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> head(256 * 1024);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        const auto frame = image::detail::jpeg_frame(head.data(), head.size());
        if (!frame) return std::nullopt;
        return frame->progressive;
    }

    // A progressive JPEG decoded whole from its rows: its coefficients go back as the rows are
    // read, while the picture's pages count only as they are written, so the two are never held
    // in full together (TurboJPEG's whole decode holds both).
    model::Status decode_through_rows(const std::string& path) {
        auto rows = image::open_rgb_rows(path);
        if (!rows) return std::move(rows).take_error();
        image::DecodedImage img;
        img.width = width_ = (*rows)->width();
        img.height = height_ = (*rows)->height();
        img.layout = image::PixelLayout::Rgb8;
        try {
            img.data = image::zeroed_buffer(img.stride() * img.height, false);
        } catch (const std::bad_alloc&) {
            return model::err("Not enough memory to decode the image");
        }
        for (uint32_t y = 0; y < img.height;) {
            const uint32_t n = std::min(256u, img.height - y);
            size_t stride = 0;
            auto band = (*rows)->next_rows(n, stride);
            if (!band) return std::move(band).take_error();
            for (uint32_t i = 0; i < n; ++i)
                std::memcpy(img.data.data() + (y + i) * img.stride(), *band + i * stride, img.stride());
            y += n;
        }
        decoded_ = std::move(img);
        return model::ok_status();
    }

    std::string path_;
    std::optional<image::DecodedImage> decoded_;
    std::unique_ptr<image::RgbRows> first_;  // opened for the header, taken by the first panel
    std::mutex mutex_;
    uint32_t width_ = 0, height_ = 0;
};

// One panel picture, the rectangle `crop` of `rows`, through the single export's rules:
// resolution, target size, wrap, back margin, markers, logo, label and panel diagram, turn and
// direction marker, then the file. As in export_impl, the rows are resampled straight into the
// sheet and the border and margin drawn around them there.
ExportImplResult render_and_write_panel(image::RgbRows& rows, const model::CropRect& crop, const PanelSheetSpec& s) {
    if (auto bad = check_canvas_lengths(s.canvas)) return failed(model::ExportError::invalid_size(*bad));
    const uint32_t dpi = export_resolution(crop.width, crop.height, s.canvas);
    const ExportGeometry g = export_geometry(s.canvas, dpi, s.factors.factor_length, s.factors.factor_width);
    const PixelSize target =
        export_target_size(s.canvas, dpi, s.factors.factor_length, s.factors.factor_width, s.factors.crosswise);
    if (auto bad = check_sheet_size(target, s.canvas.wrap_method, g.wrap_px, g.back_margin_px))
        return failed(model::ExportError::invalid_size(*bad));

    const uint32_t k = sheet_wrap_px(target, s.canvas.wrap_method, g.wrap_px);
    auto [sheet, frame, pic] = make_print_sheet(target, k, g.back_margin_px);
    rows.crop(crop.x, crop.y, crop.width, crop.height);
    if (model::Status st = image::resample_rows(rows, crop.width, crop.height, target.width, target.height,
                                                image::ResampleFilter::Lanczos3, pic.data, pic.stride);
        !st)
        return failed(model::ExportError::open_failed(st.error()));
    processing::wrap_in_place(frame, s.canvas.wrap_method, k, s.feather);
    fill_back_margin(sheet, g.back_margin_px);
    if (s.export_config->include_markers)
        processing::draw_markers(sheet, g.back_margin_px, g.frame_depth_px, dpi, *s.markers);
    if (s.logo && s.logo_profile) processing::overlay_logo(sheet, g.back_margin_px, *s.logo, *s.logo_profile);
    if (s.label->enabled)
        processing::draw_edge_label(sheet, g.back_margin_px, g.frame_depth_px, g.overlap_px, dpi, *s.label, s.file_name,
                                    panel_size_text(s.canvas.width_mm, s.canvas.height_mm, s.part),
                                    edge_label_resolution_text(dpi));
    if (s.diagram_of)
        processing::draw_panel_diagram(sheet, processing::panel_diagram_of(*s.diagram_of), s.position, g.back_margin_px,
                                       0, true);
    // A crosswise panel is written turned, its rows turned by the writer (no turned copy).
    const auto captions = std::make_pair(s.factors.factor_length, s.factors.factor_width);
    if (s.markers->show_print_direction) {
        if (s.factors.crosswise) processing::draw_print_direction_marker_turned(sheet, g.back_margin_px, dpi, captions);
        else processing::draw_print_direction_marker(sheet, g.back_margin_px, dpi, captions);
    }
    const image::SheetRows out = s.factors.crosswise ? image::SheetRows::turned(sheet) : image::SheetRows::of(sheet);
    auto written = image::write_print_file(s.output_path, out, dpi, *s.export_config, *s.profile);
    if (!written) return failed(model::ExportError::write_failed(written.error()));
    ExportImplResult r;
    r.result = std::move(written).value();
    return r;
}

}  // namespace

PanelExportOutcome export_triptych_impl(const TriptychArgs& a, const PanelExportFactors& factors) {
    PanelExportOutcome out;
    const std::optional<utils::IccProfile> profile = utils::source_icc_profile(a.image_path);
    const size_t parts = a.triptych_config.panel_count;
    PanelSource source;
    if (model::Status st = source.open(a.image_path, std::max<size_t>(parts, 2)); !st) {
        out.error = model::ExportError::open_failed(st.error());
        return out;
    }
    model::CropRect crop;
    if (a.crop) {
        if (!crop_is_valid(*a.crop, source.width(), source.height())) {
            out.error = model::ExportError::invalid_crop();
            return out;
        }
        crop = *a.crop;
    } else {
        crop = centred_crop(source.width(), source.height(), a.config);
    }
    if (crop.width == 0 || crop.height == 0) {
        out.error = model::ExportError::invalid_crop();
        return out;
    }

    const auto rects = processing::triptych_panel_rects(a.config, a.triptych_config, crop.width);
    const size_t n = rects.size();
    const model::EdgeLabelConfig label = a.edge_label_config.value_or(model::edge_label_config_default());
    const std::string stem = file_stem_or_output(a.image_path);
    const std::string ext(extension_for(a.export_config.format));

    const PanelSheetSpec shared =
        shared_panel_spec(a.config, a.export_config, a.marker_config, label, a.image_path, a.feather, factors, profile);
    for (size_t i = 0; i < n; ++i) {
        PanelSheetSpec s = shared;
        s.canvas.width_mm = rects[i].width_mm;
        s.canvas.height_mm = rects[i].height_mm;
        s.part = part_text(i, n);
        s.position = i;
        s.output_path = join_path(a.output_dir, fmt::format("{}_part{}of{}.{}", stem, i + 1, n, ext));
        if (auto same = check_output_is_not_source(s.output_path, a.image_path)) {
            out.error = model::ExportError::write_failed(*same);
            return out;
        }
        // The part's columns of the crop over its full height, at least one column, inside it.
        const uint32_t x = std::min(rects[i].x, crop.width - 1);
        const uint32_t w = std::clamp<uint32_t>(rects[i].width_px, 1, crop.width - x);
        auto rows = source.rows();
        if (!rows) {
            out.error = model::ExportError::open_failed(rows.error());
            return out;
        }
        ExportImplResult r = render_and_write_panel(**rows, {crop.x + x, crop.y, w, crop.height}, s);
        if (!r.ok()) {
            out.error = std::move(r.error);
            return out;
        }
        out.results.push_back(std::move(*r.result));
    }
    return out;
}

std::string multi_panel_progress_json(uint32_t panel, uint32_t total) {
    model::JsonValue v = model::JsonValue::object();
    v.set("panel", panel);
    v.set("total", total);
    return model::to_compact_json(v);
}

PanelExportOutcome export_multi_panel_impl(const MultiPanelArgs& a, const PanelExportFactors& factors,
                                           const std::atomic<bool>* cancel, const PanelProgress& progress) {
    PanelExportOutcome out;
    const size_t items = std::min(a.multi_panel_config.panels.size(), a.panel_rects.size());
    PanelSource source;
    if (model::Status st = source.open(a.image_path, items); !st) {
        out.error = model::ExportError::open_failed(st.error());
        return out;
    }
    if (source.width() == 0 || source.height() == 0) {
        out.error = model::ExportError::open_failed("the image has no pixels");
        return out;
    }
    const std::optional<utils::IccProfile> profile = utils::source_icc_profile(a.image_path);
    const std::string stem = file_stem_or_output(a.image_path);
    const std::string ext(extension_for(a.export_config.format));
    std::optional<image::DecodedImage> logo;
    if (a.logo_profile) {
        if (auto l = image::load_rgb_image(a.logo_profile->file_path); l.ok()) logo = std::move(l).value();
    }
    const model::EdgeLabelConfig label = a.edge_label_config.value_or(model::edge_label_config_default());
    const size_t total = a.multi_panel_config.panels.size();

    PanelSheetSpec shared = shared_panel_spec(a.canvas_config, a.export_config, a.marker_config, label, a.image_path,
                                              a.feather, factors, profile);
    shared.logo = logo ? &*logo : nullptr;
    shared.logo_profile = a.logo_profile ? &*a.logo_profile : nullptr;
    shared.diagram_of = &a.multi_panel_config;

    std::vector<std::optional<model::ExportResult>> results(items);
    std::atomic<uint32_t> started{0};
    std::atomic<bool> stop{false};
    std::mutex error_mutex;

    auto one_panel = [&](size_t i) -> std::optional<model::ExportError> {
        if (cancel && cancel->load()) return model::ExportError::cancelled();
        const uint32_t count = ++started;
        if (progress) progress(count, static_cast<uint32_t>(total));

        const model::PanelDefinition& panel = a.multi_panel_config.panels[i];
        const model::PanelSourceRect& rect = a.panel_rects[i];
        const uint32_t ws = source.width(), hs = source.height();
        const uint32_t rx = model::round_u32(rect.x), ry = model::round_u32(rect.y);
        uint32_t rw = model::round_u32(rect.width), rh = model::round_u32(rect.height);
        const uint32_t x0 = ws == 0 ? 0 : std::min(rx, ws - 1);
        const uint32_t y0 = hs == 0 ? 0 : std::min(ry, hs - 1);
        if (rw == 0) rw = 1;
        if (rh == 0) rh = 1;
        const uint32_t cw = std::min(rw, ws - x0), ch = std::min(rh, hs - y0);  // inside by the clamping above

        PanelSheetSpec s = shared;
        s.canvas.width_mm = panel.width_mm;
        s.canvas.height_mm = panel.height_mm;
        s.part = part_text(i, total);
        s.position = i;
        s.output_path =
            join_path(a.output_dir, fmt::format("{}_{}x{}mm_teil{}von{}.{}", stem, model::round_u32(panel.width_mm),
                                                model::round_u32(panel.height_mm), i + 1, total, ext));
        if (auto same = check_output_is_not_source(s.output_path, a.image_path))
            return model::ExportError::write_failed(*same);
        auto rows = source.rows();
        if (!rows) return model::ExportError::open_failed(rows.error());
        ExportImplResult r = render_and_write_panel(**rows, {x0, y0, cw, ch}, s);
        if (!r.ok()) return r.error;
        results[i] = std::move(r.result);
        return std::nullopt;
    };

    tbb::parallel_for(size_t{0}, items, [&](size_t i) {
        if (stop.load()) return;
        std::optional<model::ExportError> e;
        try {
            e = one_panel(i);
        } catch (const std::exception& ex) {
            e = model::ExportError::write_failed(ex.what());
        }
        if (!e) return;
        stop.store(true);
        // The first error in time is kept; one arriving while it is stored is dropped.
        std::unique_lock lock(error_mutex, std::try_to_lock);
        if (lock.owns_lock() && !out.error) out.error = std::move(e);
    });

    if (!out.error)
        for (auto& r : results)
            if (r) out.results.push_back(std::move(*r));
    return out;
}

namespace {

struct FaceRect {
    size_t position;
    double x, y, w, h;
};

const model::PanelSourceRect* rect_for(const std::vector<model::PanelSourceRect>& rects, uint32_t index) {
    for (const auto& r : rects)
        if (r.index == index) return &r;
    return nullptr;
}

uint32_t at_least_1(double v) { return std::max<uint32_t>(1, model::round_u32(v)); }

// A rounded pixel position; far off the output (or not a number) all the same.
int64_t position_px(double v) {
    if (!std::isfinite(v)) return -(int64_t{1} << 40);
    return static_cast<int64_t>(std::round(std::clamp(v, -1e12, 1e12)));
}

}  // namespace

model::Result<AssemblyView> prepare_assembly_view_impl(const AssemblyViewArgs& a) {
    // The working image and the size its rectangles refer to.
    image::RgbImage work;
    double ref_w = 0, ref_h = 0;
    if (a.source_preview && a.orig_width && a.orig_height) {
        auto bytes = image::data_url_bytes(*a.source_preview);
        if (!bytes) return std::move(bytes).take_error();
        auto img = image::decode_image_bytes(*bytes);
        if (!img) return model::err(fmt::format("Image decode failed: {}", img.error()));
        work = image::to_rgb(std::move(*img));
        ref_w = *a.orig_width;
        ref_h = *a.orig_height;
    } else {
        auto img = load_preview_source(a.image_path);
        if (!img) return model::err(fmt::format("Failed to load image: {}", img.error()));
        work = image::to_rgb(std::move(*img));
        auto full = image::read_image_size(a.image_path, image::ImageFormat::Jpeg);
        ref_w = full.ok() ? full->width : work.width;
        ref_h = full.ok() ? full->height : work.height;
    }
    if (work.width == 0 || work.height == 0) return model::err("Image decode failed: the image has no pixels");
    const double sx = work.width / ref_w, sy = work.height / ref_h;

    // Faces of the panels that have a rectangle.
    if (a.multi_panel_config.panels.empty() || a.panel_rects.empty()) return model::err("No panels to render");
    const bool image_wrap = a.canvas_config.wrap_method.kind == model::WrapKind::ImageWrap;
    const double d = a.canvas_config.frame_depth_mm;
    std::vector<FaceRect> faces;
    for (size_t i = 0; i < a.multi_panel_config.panels.size(); ++i) {
        const auto& p = a.multi_panel_config.panels[i];
        const auto* r = rect_for(a.panel_rects, p.index);
        if (!r) continue;
        FaceRect f{i, r->x, r->y, r->width, r->height};
        if (image_wrap && d > 0) {
            f.w = r->width * p.width_mm / (p.width_mm + 2 * d);
            f.x = r->x + r->width * d / (p.width_mm + 2 * d);
            f.h = r->height * p.height_mm / (p.height_mm + 2 * d);
            f.y = r->y + r->height * d / (p.height_mm + 2 * d);
        }
        // A face that is not a number has no place on the wall.
        if (!std::isfinite(f.x) || !std::isfinite(f.y) || !std::isfinite(f.w) || !std::isfinite(f.h)) continue;
        faces.push_back(f);
    }
    if (faces.empty()) return model::err("No faces to render");

    // Layout box with an 8 % margin, long side 1200 pixels.
    double min_x, min_y, max_x, max_y, ex, ey, px, py, full_w, full_h;
    for (;;) {
        min_x = faces[0].x, min_y = faces[0].y, max_x = faces[0].x + faces[0].w, max_y = faces[0].y + faces[0].h;
        for (const auto& f : faces) {
            min_x = std::min(min_x, f.x);
            min_y = std::min(min_y, f.y);
            max_x = std::max(max_x, f.x + f.w);
            max_y = std::max(max_y, f.y + f.h);
        }
        ex = std::max(max_x - min_x, 1.0), ey = std::max(max_y - min_y, 1.0);
        px = 0.08 * ex, py = 0.08 * ey;
        full_w = ex + 2 * px, full_h = ey + 2 * py;
        if (std::isfinite(full_w) && std::isfinite(full_h)) break;
        // Faces spread beyond the range of a double: a power-of-two scale is exact and keeps
        // the layout, where an infinite box would collapse the view to a pixel.
        for (auto& f : faces) f.x *= 0x1p-64, f.y *= 0x1p-64, f.w *= 0x1p-64, f.h *= 0x1p-64;
    }
    const double k = 1200.0 / std::max(full_w, full_h);
    if (!std::isfinite(k)) return model::err("No faces to render");
    image::RgbImage out(at_least_1(full_w * k), at_least_1(full_h * k), 230);

    // Each face cut from the working image, scaled into place, with a thin outline.
    for (const auto& f : faces) {
        const auto& p = a.multi_panel_config.panels[f.position];
        const auto* r = rect_for(a.panel_rects, p.index);
        uint32_t cx = std::min(model::round_u32(r->x * sx), work.width - 1);
        uint32_t cy = std::min(model::round_u32(r->y * sy), work.height - 1);
        uint32_t cw = std::clamp<uint32_t>(model::round_u32(r->width * sx), 1, work.width - cx);
        uint32_t ch = std::clamp<uint32_t>(model::round_u32(r->height * sy), 1, work.height - cy);
        if (image_wrap && d > 0) {
            const uint32_t ox = model::round_u32(cw * d / (p.width_mm + 2 * d));
            const uint32_t oy = model::round_u32(ch * d / (p.height_mm + 2 * d));
            const uint32_t iw = model::round_u32(cw * p.width_mm / (p.width_mm + 2 * d));
            const uint32_t ih = model::round_u32(ch * p.height_mm / (p.height_mm + 2 * d));
            cx = std::min(cx + std::min(ox, cw - 1), work.width - 1);
            cy = std::min(cy + std::min(oy, ch - 1), work.height - 1);
            cw = std::clamp<uint32_t>(iw, 1, work.width - cx);
            ch = std::clamp<uint32_t>(ih, 1, work.height - cy);
        }
        const image::RgbImage crop = crop_rgb(work, cx, cy, cw, ch);
        const int64_t tx = position_px((f.x - min_x + px) * k);
        const int64_t ty = position_px((f.y - min_y + py) * k);
        const uint32_t tw = at_least_1(f.w * k), th = at_least_1(f.h * k);
        const image::RgbImage scaled = image::resample(crop, tw, th, image::ResampleFilter::Triangle);
        for (uint32_t y = 0; y < th; ++y) {
            const int64_t oy = ty + y;
            if (oy < 0 || oy >= out.height) continue;
            for (uint32_t x = 0; x < tw; ++x) {
                const int64_t ox = tx + x;
                if (ox < 0 || ox >= out.width) continue;
                std::copy_n(scaled.at(x, y), 3, out.at(static_cast<uint32_t>(ox), static_cast<uint32_t>(oy)));
            }
        }
        auto plot = [&](int64_t x, int64_t y) {
            if (x < 0 || y < 0 || x >= out.width || y >= out.height) return;
            uint8_t* q = out.at(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            q[0] = q[1] = q[2] = 180;
        };
        for (int64_t x = tx; x < tx + tw; ++x) {
            plot(x, ty - 1);
            plot(x, ty + th);
        }
        for (int64_t y = ty; y < ty + th; ++y) {
            plot(tx - 1, y);
            plot(tx + tw, y);
        }
    }

    // JPEG data URL.
    auto jpeg = image::encode_jpeg(out, 85);
    if (!jpeg) return model::err(fmt::format("JPEG encode failed: {}", jpeg.error()));
    AssemblyView v;
    v.preview_data_url = "data:image/jpeg;base64," + image::base64_encode(*jpeg);
    v.width_px = out.width;
    v.height_px = out.height;
    return v;
}

std::string assembly_view_json(const AssemblyView& v) {
    model::JsonValue o = model::JsonValue::object();
    o.set("previewDataUrl", v.preview_data_url);
    o.set("widthPx", v.width_px);
    o.set("heightPx", v.height_px);
    return model::to_compact_json(o);
}

model::Result<model::PanelArrangement> calculate_panel_arrangement(const model::MultiPanelConfig& config,
                                                                   uint32_t image_width, uint32_t image_height,
                                                                   double frame_depth_mm, bool is_image_wrap) {
    model::PanelArrangement arrangement =
        processing::compute_panel_arrangement(config, image_width, image_height, frame_depth_mm, is_image_wrap);
    if (auto status = processing::validate_panel_rects(arrangement.rects, image_width, image_height); !status) {
        return std::move(status).take_error();
    }
    return arrangement;
}

}  // namespace vrl::commands
