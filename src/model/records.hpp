#pragma once
// The records that the page, the commands and the stored files exchange, with their JSON forms.
//
// Fields are the snake_case of the JSON keys; `T{}` holds the values a fresh installation uses
// (`AppSettings{}` is the default settings record). Absent keys of a record being read take the
// defaults of the record's field table, which are not always those of `T{}` (a settings file
// without "modeWrapMethods" reads null, a MarkerConfig without "showHangingPoints" reads false).
//
// Reading and writing, for every record type R below (and std::vector<R>):
//   model::from_json<R>(text)      stored files: document order, a known key given twice is
//                                  refused, " at line {} column {}" appended to every failure,
//                                  only white space may follow.
//   model::from_value<R>(value)    command arguments / already parsed values: object keys in
//                                  ascending byte order, the last of a repeated key wins.
//   model::to_value(r)             JsonValue in declaration order.
//   model::to_compact(r)           reply text (no white space).
//   model::to_pretty(r)            stored-file text (two-space indentation).
// from_value also serves the scalars used as command arguments: std::string, double, bool,
// uint32_t, uint8_t, JsonValue, std::vector<std::string>, std::vector<double>.
// Named forms exist for the most used ones (canvas_config_from_json, ...).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json.hpp"
#include "model/result.hpp"

namespace vrl::model {

using Rgb = std::array<uint8_t, 3>;  // red, green, blue

// ---- Canvas -------------------------------------------------------------------------------

enum class WrapKind { Mirror, SolidColor, Stretch, AverageColor, ImageWrap };

// Tagged by "type"; `color` is used only by SolidColor and kept as given ("#rrggbb" from the page).
struct WrapMethod {
    WrapKind kind = WrapKind::Mirror;
    std::string color;

    static WrapMethod mirror() { return {}; }
    static WrapMethod solid_color(std::string c) { return {WrapKind::SolidColor, std::move(c)}; }
    static WrapMethod of(WrapKind k) { return {k, {}}; }
    bool operator==(const WrapMethod&) const = default;
};

enum class PrintOrientation { Lengthwise, Crosswise };

struct CanvasConfig {
    double width_mm = 600.0;
    double height_mm = 400.0;
    double frame_depth_mm = 25.0;
    double overlap_mm = 3.0;
    double back_margin_mm = 25.0;
    WrapMethod wrap_method;
    uint32_t output_dpi = 300;
    bool operator==(const CanvasConfig&) const = default;
};

// ---- Markers and edge label ------------------------------------------------------------------

struct MarkerConfig {
    bool show_cut_lines = true;
    bool show_fold_lines = true;
    bool show_staple_marks = true;
    double staple_spacing_mm = 50.0;
    Rgb line_color{91, 156, 245};
    double line_width = 0.2;
    bool show_image_border = false;  // absent key: false
    // Two defaults on purpose: a fresh installation shows the hanging points, while a record
    // written before the option existed (no key) keeps printing without them.
    bool show_hanging_points = true;    // absent key: false
    bool show_print_direction = false;  // absent key: false
    bool operator==(const MarkerConfig&) const = default;
};

enum class EdgeLabelField { FileName, Date, Format, DpiInfo, Photographer, CustomText, PanelDiagram };
enum class LabelPosition { Top, Bottom, Left, Right };
enum class TextAlignment { Left, Center, Right };
enum class FontColorKind { AutoContrast, Custom };

struct FontColorMode {
    FontColorKind kind = FontColorKind::AutoContrast;
    Rgb color{0, 0, 0};  // Custom only
    bool operator==(const FontColorMode&) const = default;
};

// `EdgeLabelConfig{}` is the default record (edge_label_config_default).
struct EdgeLabelConfig {
    bool enabled = false;
    std::vector<EdgeLabelField> fields{EdgeLabelField::FileName, EdgeLabelField::Format, EdgeLabelField::Date};
    LabelPosition position = LabelPosition::Bottom;
    TextAlignment alignment = TextAlignment::Left;
    FontColorMode font_color;
    std::string custom_text;
    std::string photographer_name;
    bool operator==(const EdgeLabelConfig&) const = default;
};
inline EdgeLabelConfig edge_label_config_default() { return EdgeLabelConfig{}; }

// ---- Export settings, crop, backside -----------------------------------------------------------

enum class ExportFormat { Tiff, Jpeg, Pdf };

struct ExportConfig {
    ExportFormat format = ExportFormat::Tiff;
    uint8_t jpeg_quality = 95;
    bool include_markers = true;
    bool tiff_compression = true;  // absent key: true
    bool operator==(const ExportConfig&) const = default;
};

struct CropRect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const CropRect&) const = default;
};

struct BacksideConfig {
    bool enabled = false;
    bool mirrored = false;
    std::vector<std::string> info_text;
    std::optional<std::string> logo_profile_id;
    bool operator==(const BacksideConfig&) const = default;
};

// ---- Results ------------------------------------------------------------------------------------

struct ExportResult {
    std::string output_path;
    uint32_t width_px = 0;
    uint32_t height_px = 0;
    uint64_t file_size_bytes = 0;
    std::string format;  // "TIFF", "JPEG", "PDF" (the collage export answers lower case)
    bool operator==(const ExportResult&) const = default;
};

struct CanvasPrepareResult {
    std::string preview_data_url;
    uint32_t output_width_px = 0;
    uint32_t output_height_px = 0;
    uint32_t frame_depth_px = 0;
    uint32_t back_margin_px = 0;
    bool operator==(const CanvasPrepareResult&) const = default;
};

// ---- Panels and triptych ------------------------------------------------------------------------

struct PanelDefinition {
    uint32_t index = 0;
    double width_mm = 0.0;
    double height_mm = 0.0;
    bool operator==(const PanelDefinition&) const = default;
};

enum class PanelLayoutKind { Horizontal, Vertical, Grid };

struct PanelLayout {
    PanelLayoutKind kind = PanelLayoutKind::Horizontal;
    uint32_t columns = 0;  // Grid only
    static PanelLayout grid(uint32_t columns) { return {PanelLayoutKind::Grid, columns}; }
    bool operator==(const PanelLayout&) const = default;
};

struct MultiPanelConfig {
    std::vector<PanelDefinition> panels;
    PanelLayout layout;
    double gap_mm = 0.0;
    bool operator==(const MultiPanelConfig&) const = default;
};

struct PanelSourceRect {
    uint32_t index = 0;
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool operator==(const PanelSourceRect&) const = default;
};

struct PanelArrangement {
    std::vector<PanelSourceRect> rects;
    double group_x = 0.0;
    double group_y = 0.0;
    double group_width = 0.0;
    double group_height = 0.0;
    bool operator==(const PanelArrangement&) const = default;
};

enum class TriptychMode { Equal, Custom };

struct TriptychConfig {
    TriptychMode mode = TriptychMode::Equal;
    uint32_t panel_count = 3;
    double gap_mm = 0.0;
    std::vector<double> offsets_mm;
    bool operator==(const TriptychConfig&) const = default;
};

// ---- Collage ------------------------------------------------------------------------------------

struct CollageBorder {
    double width_mm = 0.0;
    std::string color;
    bool operator==(const CollageBorder&) const = default;
};

struct CollageShadow {
    std::string color;
    double blur = 0.0;
    double offset_x = 0.0;
    double offset_y = 0.0;
    bool operator==(const CollageShadow&) const = default;
};

struct CollageItem {
    std::string id;
    std::optional<std::string> image_path;
    double x = 0.0;
    double y = 0.0;
    double width_mm = 0.0;
    double height_mm = 0.0;
    std::optional<CropRect> crop_rect;
    double rotation = 0.0;
    uint32_t z_index = 0;
    std::optional<CollageBorder> border;
    std::optional<CollageShadow> shadow;
    double opacity = 1.0;
    std::optional<std::string> source_preview;
    bool operator==(const CollageItem&) const = default;
};

struct CollageConfig {
    std::vector<CollageItem> items;
    std::optional<std::string> background_color;  // none: white
    std::optional<std::string> background_image_path;
    double background_pos_x = 0.5;
    double background_pos_y = 0.5;
    double background_scale = 1.0;
    bool operator==(const CollageConfig&) const = default;
};

// Optional fields are left out of the written object when none.
struct CollageTemplateItem {
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    std::optional<double> rotation;
    std::optional<CollageBorder> border;
    std::optional<CollageShadow> shadow;
    std::optional<double> opacity;
    bool operator==(const CollageTemplateItem&) const = default;
};

struct CollageTemplate {
    std::string id;
    std::string name;
    bool is_built_in = false;
    std::vector<CollageTemplateItem> items;
    double default_gap_mm = 0.0;
    bool operator==(const CollageTemplate&) const = default;
};

// ---- Stored documents ---------------------------------------------------------------------------

enum class LogoPosition { Center, TopLeft, TopRight, BottomLeft, BottomRight, TopCenter, BottomCenter };

struct LogoProfile {
    std::string id;
    std::string name;
    std::string file_path;
    std::string thumbnail_data_url;
    LogoPosition position = LogoPosition::BottomRight;
    uint32_t size_percent = 0;
    uint32_t opacity = 0;
    double margin_mm = 0.0;
    bool operator==(const LogoProfile&) const = default;
};

// Also read: factorY, factorX, testHeightMm, rollWidth (written under the main keys only).
// `roll_width_mm` is left out of the written object when none; `default_orientation` is null.
struct CalibrationProfile {
    std::string id;
    std::string name;
    double factor_length = 1.0;
    double factor_width = 1.0;
    uint32_t test_width_mm = 0;
    uint32_t test_length_mm = 0;
    std::optional<PrintOrientation> default_orientation;
    std::optional<uint32_t> roll_width_mm;
    std::string notes;
    std::string created_at;
    bool operator==(const CalibrationProfile&) const = default;
};

// `description` is written null when none; the last four are left out when none.
struct Preset {
    std::string id;
    std::string name;
    std::optional<std::string> description;
    double width_mm = 0.0;
    double height_mm = 0.0;
    double frame_depth_mm = 0.0;
    double overlap_mm = 0.0;
    double back_margin_mm = 0.0;
    WrapMethod wrap_method;
    uint32_t output_dpi = 300;
    uint32_t feather = 0;
    bool is_built_in = false;
    std::optional<MultiPanelConfig> multi_panel;
    std::optional<PanelArrangement> panel_arrangement;
    std::optional<std::string> collage_template_id;
    std::optional<std::string> app_mode;
    bool operator==(const Preset&) const = default;
};

// `AppSettings{}` is the default settings record (modeWrapMethods an empty object).
struct AppSettings {
    CanvasConfig canvas_config;
    MarkerConfig marker_config;
    uint32_t feather = 3;
    std::vector<std::string> recent_files;
    EdgeLabelConfig edge_label_config;
    std::optional<std::string> selected_logo_id;
    std::optional<std::string> active_calibration_profile_id;
    std::string theme = "dark";
    std::string font_size = "medium";
    std::string export_format = "tiff";
    bool tiff_compression = true;
    std::string units = "metric";
    JsonValue mode_wrap_methods = JsonValue::object();  // absent key: null
    bool grid_enabled = false;
    double grid_size_mm = 5.0;
    bool snap_to_grid = true;
    bool snap_to_edges = true;
    double canvas_padding_mm = 0.0;
    bool operator==(const AppSettings&) const = default;
};
inline AppSettings default_app_settings() { return AppSettings{}; }

// One entry of the `jobs` argument of batch_process.
struct BatchJob {
    std::string input_path;
    std::string output_dir;
    std::optional<PrintOrientation> orientation;
    std::optional<CanvasConfig> config;
    bool operator==(const BatchJob&) const = default;
};

// ---- Generic reading and writing -----------------------------------------------------------------

template <class T>
Result<T> from_json(std::string_view text);
template <class T>
Result<T> from_value(const JsonValue& v);
template <class T>
JsonValue to_value(const T& r);
template <class T>
std::string to_compact(const T& r) {
    return to_compact_json(to_value(r));
}
template <class T>
std::string to_pretty(const T& r) {
    return to_pretty_json(to_value(r));
}

// An optional value stored on its own (null for none); text: null or the value.
Result<std::optional<PrintOrientation>> orientation_from_json_opt(std::string_view text);
Result<std::optional<PrintOrientation>> orientation_from_value_opt(const JsonValue& v);

// Names of plain enum choices, as written ("lengthwise", "tiff", "topLeft", ...).
std::string_view to_string(PrintOrientation v);
std::string_view to_string(ExportFormat v);
std::string_view to_string(EdgeLabelField v);
std::string_view to_string(LabelPosition v);
std::string_view to_string(TextAlignment v);
std::string_view to_string(TriptychMode v);
std::string_view to_string(LogoPosition v);
std::string_view to_string(WrapKind v);         // the "type" tag: "mirror", "solidColor", ...
std::string_view to_string(FontColorKind v);    // "autoContrast", "custom"
std::string_view to_string(PanelLayoutKind v);  // "horizontal", "vertical", "grid"

// Named forms.
inline Result<CanvasConfig> canvas_config_from_json(std::string_view t) { return from_json<CanvasConfig>(t); }
inline Result<CanvasConfig> canvas_config_from_value(const JsonValue& v) { return from_value<CanvasConfig>(v); }
inline Result<MarkerConfig> marker_config_from_json(std::string_view t) { return from_json<MarkerConfig>(t); }
inline Result<MarkerConfig> marker_config_from_value(const JsonValue& v) { return from_value<MarkerConfig>(v); }
inline Result<EdgeLabelConfig> edge_label_config_from_json(std::string_view t) { return from_json<EdgeLabelConfig>(t); }
inline Result<EdgeLabelConfig> edge_label_config_from_value(const JsonValue& v) {
    return from_value<EdgeLabelConfig>(v);
}
inline Result<LogoProfile> logo_profile_from_value(const JsonValue& v) { return from_value<LogoProfile>(v); }
inline Result<CollageTemplateItem> collage_template_item_from_json(std::string_view t) {
    return from_json<CollageTemplateItem>(t);
}
inline Result<CollageTemplateItem> collage_template_item_from_value(const JsonValue& v) {
    return from_value<CollageTemplateItem>(v);
}
inline std::string write_export_result(const ExportResult& r) { return to_compact(r); }
inline std::string write_export_results(const std::vector<ExportResult>& r) { return to_compact(r); }
inline std::string write_canvas_prepare_result(const CanvasPrepareResult& r) { return to_compact(r); }
inline std::string write_calibration_profile(const CalibrationProfile& r) { return to_compact(r); }
inline std::string write_logo_profile(const LogoProfile& r) { return to_compact(r); }

// The `warnings` key of a reply: appends `"warnings":[...]` (compact) to an object being built.
inline void set_warnings(JsonValue& reply, const std::vector<std::string>& warnings) {
    JsonArray a;
    for (const auto& w : warnings) a.emplace_back(w);
    reply.set("warnings", JsonValue(std::move(a)));
}

}  // namespace vrl::model
