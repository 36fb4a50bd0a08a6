// Field tables of every record and the one reader and writer that all of them share.
#include "model/records.hpp"

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "model/json_de.hpp"

namespace vrl::model {
namespace {

using detail::DeFail;
using detail::fail;
using detail::TextDe;
using detail::ValueDe;

// ---- field tables ----------------------------------------------------------------------------------

// Required: must be present. Defaulted: absent -> `def`, and may be left off the end of the
// array form. Optional: absent or null -> none, must be present (null) in the array form.
enum class Kind { Required, Defaulted, Optional };

template <class R, class M>
struct Field {
    std::string_view key;
    M R::*mem;
    Kind kind;
    M def{};
    std::string_view alias{};
    bool omit_none = false;  // writer leaves the key out when the optional holds none
};

template <class R, class M>
Field<R, M> req(std::string_view k, M R::*m, std::string_view alias = {}) {
    return {k, m, Kind::Required, M{}, alias, false};
}
template <class R, class M>
Field<R, M> opt(std::string_view k, M R::*m, std::string_view alias = {}) {
    return {k, m, Kind::Optional, M{}, alias, false};
}
template <class R, class M>
Field<R, M> opt_omit(std::string_view k, M R::*m, std::string_view alias = {}) {
    return {k, m, Kind::Optional, M{}, alias, true};
}
template <class R, class M, class V>
Field<R, M> dflt(std::string_view k, M R::*m, V v, std::string_view alias = {}) {
    return {k, m, Kind::Defaulted, M(std::move(v)), alias, false};
}
// Optional that may also be left off the end of the array form; left out when none.
template <class R, class M>
Field<R, M> dflt_omit(std::string_view k, M R::*m) {
    return {k, m, Kind::Defaulted, M{}, {}, true};
}

// The record and enumeration tables are laid out by hand, one field a line.
// clang-format off
template <class R> struct Def;

#define VRL_RECORD(T, NAME, ...)                                             \
    template <> struct Def<T> {                                              \
        static constexpr std::string_view name = NAME;                       \
        static const auto& fields() {                                        \
            static const auto f = std::make_tuple(__VA_ARGS__);              \
            return f;                                                        \
        }                                                                    \
    };

// The fields of data-carrying enum choices, read like records from what follows the tag.
struct SolidColorFields { std::string color; };
struct CustomColorFields { Rgb color{}; };
struct GridFields { uint32_t columns = 0; };

VRL_RECORD(SolidColorFields, "variant WrapMethod::SolidColor", req("color", &SolidColorFields::color))
VRL_RECORD(CustomColorFields, "variant FontColorMode::Custom", req("color", &CustomColorFields::color))
VRL_RECORD(GridFields, "variant PanelLayout::Grid", req("columns", &GridFields::columns))

VRL_RECORD(CanvasConfig, "CanvasConfig",
           req("widthMm", &CanvasConfig::width_mm),
           req("heightMm", &CanvasConfig::height_mm),
           req("frameDepthMm", &CanvasConfig::frame_depth_mm),
           req("overlapMm", &CanvasConfig::overlap_mm),
           req("backMarginMm", &CanvasConfig::back_margin_mm),
           req("wrapMethod", &CanvasConfig::wrap_method),
           req("outputDpi", &CanvasConfig::output_dpi))

VRL_RECORD(MarkerConfig, "MarkerConfig",
           req("showCutLines", &MarkerConfig::show_cut_lines),
           req("showFoldLines", &MarkerConfig::show_fold_lines),
           req("showStapleMarks", &MarkerConfig::show_staple_marks),
           req("stapleSpacingMm", &MarkerConfig::staple_spacing_mm),
           req("lineColor", &MarkerConfig::line_color),
           req("lineWidth", &MarkerConfig::line_width),
           dflt("showImageBorder", &MarkerConfig::show_image_border, false),
           dflt("showHangingPoints", &MarkerConfig::show_hanging_points, false),
           dflt("showPrintDirection", &MarkerConfig::show_print_direction, false))

VRL_RECORD(EdgeLabelConfig, "EdgeLabelConfig",
           req("enabled", &EdgeLabelConfig::enabled),
           req("fields", &EdgeLabelConfig::fields),
           req("position", &EdgeLabelConfig::position),
           req("alignment", &EdgeLabelConfig::alignment),
           req("fontColor", &EdgeLabelConfig::font_color),
           req("customText", &EdgeLabelConfig::custom_text),
           req("photographerName", &EdgeLabelConfig::photographer_name))

VRL_RECORD(ExportConfig, "ExportConfig",
           req("format", &ExportConfig::format),
           req("jpegQuality", &ExportConfig::jpeg_quality),
           req("includeMarkers", &ExportConfig::include_markers),
           dflt("tiffCompression", &ExportConfig::tiff_compression, true))

VRL_RECORD(CropRect, "CropRect",
           req("x", &CropRect::x),
           req("y", &CropRect::y),
           req("width", &CropRect::width),
           req("height", &CropRect::height))

VRL_RECORD(BacksideConfig, "BacksideConfig",
           req("enabled", &BacksideConfig::enabled),
           req("mirrored", &BacksideConfig::mirrored),
           req("infoText", &BacksideConfig::info_text),
           opt("logoProfileId", &BacksideConfig::logo_profile_id))

VRL_RECORD(ExportResult, "ExportResult",
           req("outputPath", &ExportResult::output_path),
           req("widthPx", &ExportResult::width_px),
           req("heightPx", &ExportResult::height_px),
           req("fileSizeBytes", &ExportResult::file_size_bytes),
           req("format", &ExportResult::format))

VRL_RECORD(CanvasPrepareResult, "CanvasPrepareResult",
           req("previewDataUrl", &CanvasPrepareResult::preview_data_url),
           req("outputWidthPx", &CanvasPrepareResult::output_width_px),
           req("outputHeightPx", &CanvasPrepareResult::output_height_px),
           req("frameDepthPx", &CanvasPrepareResult::frame_depth_px),
           req("backMarginPx", &CanvasPrepareResult::back_margin_px))

VRL_RECORD(PanelDefinition, "PanelDefinition",
           req("index", &PanelDefinition::index),
           req("widthMm", &PanelDefinition::width_mm),
           req("heightMm", &PanelDefinition::height_mm))

VRL_RECORD(MultiPanelConfig, "MultiPanelConfig",
           req("panels", &MultiPanelConfig::panels),
           req("layout", &MultiPanelConfig::layout),
           req("gapMm", &MultiPanelConfig::gap_mm))

VRL_RECORD(PanelSourceRect, "PanelSourceRect",
           req("index", &PanelSourceRect::index),
           req("x", &PanelSourceRect::x),
           req("y", &PanelSourceRect::y),
           req("width", &PanelSourceRect::width),
           req("height", &PanelSourceRect::height))

VRL_RECORD(PanelArrangement, "PanelArrangement",
           req("rects", &PanelArrangement::rects),
           req("groupX", &PanelArrangement::group_x),
           req("groupY", &PanelArrangement::group_y),
           req("groupWidth", &PanelArrangement::group_width),
           req("groupHeight", &PanelArrangement::group_height))

VRL_RECORD(TriptychConfig, "TriptychConfig",
           req("mode", &TriptychConfig::mode),
           req("panelCount", &TriptychConfig::panel_count),
           req("gapMm", &TriptychConfig::gap_mm),
           req("offsetsMm", &TriptychConfig::offsets_mm))

VRL_RECORD(CollageBorder, "CollageBorder",
           req("widthMm", &CollageBorder::width_mm),
           req("color", &CollageBorder::color))

VRL_RECORD(CollageShadow, "CollageShadow",
           req("color", &CollageShadow::color),
           req("blur", &CollageShadow::blur),
           req("offsetX", &CollageShadow::offset_x),
           req("offsetY", &CollageShadow::offset_y))

VRL_RECORD(CollageItem, "CollageItem",
           req("id", &CollageItem::id),
           opt("imagePath", &CollageItem::image_path),
           req("x", &CollageItem::x),
           req("y", &CollageItem::y),
           req("widthMm", &CollageItem::width_mm),
           req("heightMm", &CollageItem::height_mm),
           opt("cropRect", &CollageItem::crop_rect),
           req("rotation", &CollageItem::rotation),
           req("zIndex", &CollageItem::z_index),
           opt("border", &CollageItem::border),
           opt("shadow", &CollageItem::shadow),
           req("opacity", &CollageItem::opacity),
           opt("sourcePreview", &CollageItem::source_preview))

VRL_RECORD(CollageConfig, "CollageConfig",
           req("items", &CollageConfig::items),
           opt("backgroundColor", &CollageConfig::background_color),
           opt("backgroundImagePath", &CollageConfig::background_image_path),
           dflt("backgroundPosX", &CollageConfig::background_pos_x, 0.5),
           dflt("backgroundPosY", &CollageConfig::background_pos_y, 0.5),
           dflt("backgroundScale", &CollageConfig::background_scale, 1.0))

VRL_RECORD(CollageTemplateItem, "CollageTemplateItem",
           req("x", &CollageTemplateItem::x),
           req("y", &CollageTemplateItem::y),
           req("width", &CollageTemplateItem::width),
           req("height", &CollageTemplateItem::height),
           dflt_omit("rotation", &CollageTemplateItem::rotation),
           dflt_omit("border", &CollageTemplateItem::border),
           dflt_omit("shadow", &CollageTemplateItem::shadow),
           dflt_omit("opacity", &CollageTemplateItem::opacity))

VRL_RECORD(CollageTemplate, "CollageTemplate",
           req("id", &CollageTemplate::id),
           req("name", &CollageTemplate::name),
           req("isBuiltIn", &CollageTemplate::is_built_in),
           req("items", &CollageTemplate::items),
           req("defaultGapMm", &CollageTemplate::default_gap_mm))

VRL_RECORD(LogoProfile, "LogoProfile",
           req("id", &LogoProfile::id),
           req("name", &LogoProfile::name),
           req("filePath", &LogoProfile::file_path),
           req("thumbnailDataUrl", &LogoProfile::thumbnail_data_url),
           req("position", &LogoProfile::position),
           req("sizePercent", &LogoProfile::size_percent),
           req("opacity", &LogoProfile::opacity),
           req("marginMm", &LogoProfile::margin_mm))

VRL_RECORD(CalibrationProfile, "CalibrationProfile",
           req("id", &CalibrationProfile::id),
           req("name", &CalibrationProfile::name),
           req("factorLength", &CalibrationProfile::factor_length, "factorY"),
           req("factorWidth", &CalibrationProfile::factor_width, "factorX"),
           dflt("testWidthMm", &CalibrationProfile::test_width_mm, 0u),
           dflt("testLengthMm", &CalibrationProfile::test_length_mm, 0u, "testHeightMm"),
           opt("defaultOrientation", &CalibrationProfile::default_orientation),
           opt_omit("rollWidthMm", &CalibrationProfile::roll_width_mm, "rollWidth"),
           dflt("notes", &CalibrationProfile::notes, std::string()),
           dflt("createdAt", &CalibrationProfile::created_at, std::string()))

VRL_RECORD(Preset, "Preset",
           req("id", &Preset::id),
           req("name", &Preset::name),
           opt("description", &Preset::description),
           req("widthMm", &Preset::width_mm),
           req("heightMm", &Preset::height_mm),
           req("frameDepthMm", &Preset::frame_depth_mm),
           req("overlapMm", &Preset::overlap_mm),
           req("backMarginMm", &Preset::back_margin_mm),
           req("wrapMethod", &Preset::wrap_method),
           req("outputDpi", &Preset::output_dpi),
           req("feather", &Preset::feather),
           req("isBuiltIn", &Preset::is_built_in),
           opt_omit("multiPanel", &Preset::multi_panel),
           opt_omit("panelArrangement", &Preset::panel_arrangement),
           opt_omit("collageTemplateId", &Preset::collage_template_id),
           opt_omit("appMode", &Preset::app_mode))

VRL_RECORD(AppSettings, "AppSettings",
           req("canvasConfig", &AppSettings::canvas_config),
           req("markerConfig", &AppSettings::marker_config),
           req("feather", &AppSettings::feather),
           dflt("recentFiles", &AppSettings::recent_files, std::vector<std::string>{}),
           dflt("edgeLabelConfig", &AppSettings::edge_label_config, edge_label_config_default()),
           // Unlike other optional fields, the settings' ids may also be left off the end of the array form.
           dflt("selectedLogoId", &AppSettings::selected_logo_id, std::optional<std::string>{}),
           dflt("activeCalibrationProfileId", &AppSettings::active_calibration_profile_id, std::optional<std::string>{}),
           dflt("theme", &AppSettings::theme, std::string("dark")),
           dflt("fontSize", &AppSettings::font_size, std::string("medium")),
           dflt("exportFormat", &AppSettings::export_format, std::string("tiff")),
           dflt("tiffCompression", &AppSettings::tiff_compression, true),
           dflt("units", &AppSettings::units, std::string("metric")),
           dflt("modeWrapMethods", &AppSettings::mode_wrap_methods, JsonValue()),
           dflt("gridEnabled", &AppSettings::grid_enabled, false),
           dflt("gridSizeMm", &AppSettings::grid_size_mm, 5.0),
           dflt("snapToGrid", &AppSettings::snap_to_grid, true),
           dflt("snapToEdges", &AppSettings::snap_to_edges, true),
           dflt("canvasPaddingMm", &AppSettings::canvas_padding_mm, 0.0))

VRL_RECORD(BatchJob, "BatchJob",
           req("inputPath", &BatchJob::input_path),
           req("outputDir", &BatchJob::output_dir),
           opt("orientation", &BatchJob::orientation),
           opt("config", &BatchJob::config))

#undef VRL_RECORD

// ---- enumerations -----------------------------------------------------------------------------------

template <class E> struct EnumNames;
#define VRL_ENUM(E, ...)                                                                  \
    template <> struct EnumNames<E> {                                                     \
        static constexpr std::string_view list[] = {__VA_ARGS__};                          \
        static constexpr std::span<const std::string_view> names{list};                   \
    };

VRL_ENUM(PrintOrientation, "lengthwise", "crosswise")
VRL_ENUM(ExportFormat, "tiff", "jpeg", "pdf")
VRL_ENUM(EdgeLabelField, "fileName", "date", "format", "dpiInfo", "photographer", "customText", "panelDiagram")
VRL_ENUM(LabelPosition, "top", "bottom", "left", "right")
VRL_ENUM(TextAlignment, "left", "center", "right")
VRL_ENUM(TriptychMode, "equal", "custom")
VRL_ENUM(LogoPosition, "center", "topLeft", "topRight", "bottomLeft", "bottomRight", "topCenter", "bottomCenter")
#undef VRL_ENUM
// clang-format on

constexpr std::string_view kWrapNames[] = {"mirror", "solidColor", "stretch", "averageColor", "imageWrap"};
constexpr std::string_view kFontColorNames[] = {"autoContrast", "custom"};
constexpr std::string_view kLayoutNames[] = {"horizontal", "vertical", "grid"};

// ---- traits ---------------------------------------------------------------------------------------------

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
concept PlainEnum = requires {
    EnumNames<T>::names;
};
template <class T>
concept Record = requires {
    Def<T>::name;
};

template <class Tuple, class Fn>
void for_each_field(const Tuple& t, Fn&& fn) {
    [&]<size_t... I>(std::index_sequence<I...>) { (fn(I, std::get<I>(t)), ...); }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

template <class Tuple, class Fn>
void with_field(const Tuple& t, size_t idx, Fn&& fn) {
    [&]<size_t... I>(std::index_sequence<I...>) { ((I == idx ? (fn(std::get<I>(t)), 0) : 0), ...); }
    (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}

// ---- reading ---------------------------------------------------------------------------------------------

template <class T, class D>
T read_as(D& d);

template <class R, class D>
R read_record(D& d) {
    const auto& fields = Def<R>::fields();
    using Tuple = std::remove_cvref_t<decltype(fields)>;
    constexpr size_t N = std::tuple_size_v<Tuple>;
    const std::string expected = "struct " + std::string(Def<R>::name);
    R out{};
    std::array<bool, N> seen{};
    d.structure(
        expected,
        [&](auto& map) {
            std::string key;
            while (map.next_key(key)) {
                int idx = -1;
                for_each_field(fields, [&](size_t i, const auto& f) {
                    if (idx < 0 && (f.key == key || (!f.alias.empty() && f.alias == key))) idx = static_cast<int>(i);
                });
                if (idx < 0) {
                    map.value().ignore();
                    continue;
                }
                with_field(fields, static_cast<size_t>(idx), [&](const auto& f) {
                    if (seen[static_cast<size_t>(idx)]) fail(detail::duplicate_field(f.key));
                    using M = std::remove_cvref_t<decltype(out.*(f.mem))>;
                    out.*(f.mem) = read_as<M>(map.value());
                });
                seen[static_cast<size_t>(idx)] = true;
            }
            for_each_field(fields, [&](size_t i, const auto& f) {
                if (seen[i]) return;
                if (f.kind == Kind::Required) fail(detail::missing_field(f.key));
                if (f.kind == Kind::Defaulted) out.*(f.mem) = f.def;
                else out.*(f.mem) = {};
            });
        },
        [&](auto& seq) {
            for_each_field(fields, [&](size_t, const auto& f) {
                using M = std::remove_cvref_t<decltype(out.*(f.mem))>;
                if (seq.next()) {
                    out.*(f.mem) = read_as<M>(seq.elem());
                } else if (f.kind == Kind::Defaulted) {
                    out.*(f.mem) = f.def;
                } else {
                    fail(detail::invalid_length(
                        seq.count(), expected + " with " + std::to_string(N) + (N == 1 ? " element" : " elements")));
                }
            });
        });
    return out;
}

// A choice without data: further members are ignored, further array elements refused.
void unit_variant(ValueDe& content) {
    if (content.value().is_array()) content.check_seq_end(0);
}

template <class D>
WrapMethod read_wrap(D& d) {
    auto t = d.tagged("type", kWrapNames, "internally tagged enum WrapMethod");
    WrapMethod w;
    w.kind = static_cast<WrapKind>(t.index);
    ValueDe content(t.content, true);
    if (w.kind == WrapKind::SolidColor) w.color = read_record<SolidColorFields>(content).color;
    else unit_variant(content);
    return w;
}

template <class D>
FontColorMode read_font_color(D& d) {
    auto t = d.tagged("type", kFontColorNames, "internally tagged enum FontColorMode");
    FontColorMode m;
    m.kind = static_cast<FontColorKind>(t.index);
    ValueDe content(t.content, true);
    if (m.kind == FontColorKind::Custom) m.color = read_record<CustomColorFields>(content).color;
    else unit_variant(content);
    return m;
}

template <class D>
PanelLayout read_layout(D& d) {
    auto t = d.tagged("type", kLayoutNames, "internally tagged enum PanelLayout");
    PanelLayout l;
    l.kind = static_cast<PanelLayoutKind>(t.index);
    ValueDe content(t.content, true);
    if (l.kind == PanelLayoutKind::Grid) l.columns = read_record<GridFields>(content).columns;
    else unit_variant(content);
    return l;
}

template <class T, class D>
T read_as(D& d) {
    if constexpr (std::is_same_v<T, double>) {
        return d.f64();
    } else if constexpr (std::is_same_v<T, bool>) {
        return d.boolean();
    } else if constexpr (std::is_same_v<T, uint8_t>) {
        return static_cast<uint8_t>(d.uint(255, "u8"));
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return static_cast<uint32_t>(d.uint(UINT32_MAX, "u32"));
    } else if constexpr (std::is_same_v<T, uint64_t>) {
        return d.uint(UINT64_MAX, "u64");
    } else if constexpr (std::is_same_v<T, std::string>) {
        return d.string();
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        return normalized_json(d.any());
    } else if constexpr (std::is_same_v<T, Rgb>) {
        Rgb c{};
        d.seq("an array of length 3", [&](auto& s) {
            for (size_t i = 0; i < 3; ++i) {
                if (!s.next()) fail(detail::invalid_length(i, "an array of length 3"));
                c[i] = read_as<uint8_t>(s.elem());
            }
        });
        return c;
    } else if constexpr (is_optional<T>::value) {
        if (d.option_none()) return T{};
        return T(read_as<typename T::value_type>(d));
    } else if constexpr (is_vector<T>::value) {
        T out;
        d.seq("a sequence", [&](auto& s) {
            while (s.next()) out.push_back(read_as<typename T::value_type>(s.elem()));
        });
        return out;
    } else if constexpr (PlainEnum<T>) {
        return static_cast<T>(d.plain_enum(EnumNames<T>::names));
    } else if constexpr (std::is_same_v<T, WrapMethod>) {
        return read_wrap(d);
    } else if constexpr (std::is_same_v<T, FontColorMode>) {
        return read_font_color(d);
    } else if constexpr (std::is_same_v<T, PanelLayout>) {
        return read_layout(d);
    } else {
        static_assert(Record<T>, "no reader for this type");
        return read_record<T>(d);
    }
}

// ---- writing ---------------------------------------------------------------------------------------------

template <class T>
JsonValue write_as(const T& v);

template <class R>
JsonValue write_record(const R& r) {
    JsonObject o;
    for_each_field(Def<R>::fields(), [&](size_t, const auto& f) {
        const auto& m = r.*(f.mem);
        using M = std::remove_cvref_t<decltype(m)>;
        if constexpr (is_optional<M>::value) {
            if (f.omit_none && !m) return;
        }
        o.push_back(JsonMember{std::string(f.key), write_as(m)});
    });
    return JsonValue(std::move(o));
}

JsonValue write_rgb(const Rgb& c) {
    return JsonValue(JsonArray{JsonValue(unsigned(c[0])), JsonValue(unsigned(c[1])), JsonValue(unsigned(c[2]))});
}

template <class T>
JsonValue write_as(const T& v) {
    if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) {
        return JsonValue(v);
    } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>) {
        return JsonValue(static_cast<unsigned long long>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return JsonValue(v);
    } else if constexpr (std::is_same_v<T, JsonValue>) {
        return normalized_json(v);
    } else if constexpr (std::is_same_v<T, Rgb>) {
        return write_rgb(v);
    } else if constexpr (is_optional<T>::value) {
        return v ? write_as(*v) : JsonValue();
    } else if constexpr (is_vector<T>::value) {
        JsonArray a;
        a.reserve(v.size());
        for (const auto& e : v) a.push_back(write_as(e));
        return JsonValue(std::move(a));
    } else if constexpr (PlainEnum<T>) {
        return JsonValue(EnumNames<T>::names[static_cast<size_t>(v)]);
    } else if constexpr (std::is_same_v<T, WrapMethod>) {
        JsonObject o{JsonMember{"type", JsonValue(kWrapNames[static_cast<size_t>(v.kind)])}};
        if (v.kind == WrapKind::SolidColor) o.push_back(JsonMember{"color", JsonValue(v.color)});
        return JsonValue(std::move(o));
    } else if constexpr (std::is_same_v<T, FontColorMode>) {
        JsonObject o{JsonMember{"type", JsonValue(kFontColorNames[static_cast<size_t>(v.kind)])}};
        if (v.kind == FontColorKind::Custom) o.push_back(JsonMember{"color", write_rgb(v.color)});
        return JsonValue(std::move(o));
    } else if constexpr (std::is_same_v<T, PanelLayout>) {
        JsonObject o{JsonMember{"type", JsonValue(kLayoutNames[static_cast<size_t>(v.kind)])}};
        if (v.kind == PanelLayoutKind::Grid) o.push_back(JsonMember{"columns", JsonValue(v.columns)});
        return JsonValue(std::move(o));
    } else {
        static_assert(Record<T>, "no writer for this type");
        return write_record(v);
    }
}

}  // namespace

// ---- public entry points ------------------------------------------------------------------------------

template <class T>
Result<T> from_json(std::string_view text) {
    TextDe de(text);
    try {
        T v = read_as<T>(de);
        de.end();
        return v;
    } catch (DeFail& f) {
        de.fix(f);
        return err(de.message(f));
    } catch (const std::bad_alloc&) {
        return err("out of memory while reading JSON");
    }
}

template <class T>
Result<T> from_value(const JsonValue& v) {
    ValueDe de(v);
    try {
        return read_as<T>(de);
    } catch (DeFail& f) {
        return err(std::move(f.msg));
    } catch (const std::bad_alloc&) {
        return err("out of memory while reading JSON");
    }
}

template <class T>
JsonValue to_value(const T& r) {
    return write_as(r);
}

Result<std::optional<PrintOrientation>> orientation_from_json_opt(std::string_view text) {
    return from_json<std::optional<PrintOrientation>>(text);
}
Result<std::optional<PrintOrientation>> orientation_from_value_opt(const JsonValue& v) {
    return from_value<std::optional<PrintOrientation>>(v);
}

std::string_view to_string(PrintOrientation v) { return EnumNames<PrintOrientation>::names[static_cast<size_t>(v)]; }
std::string_view to_string(ExportFormat v) { return EnumNames<ExportFormat>::names[static_cast<size_t>(v)]; }
std::string_view to_string(EdgeLabelField v) { return EnumNames<EdgeLabelField>::names[static_cast<size_t>(v)]; }
std::string_view to_string(LabelPosition v) { return EnumNames<LabelPosition>::names[static_cast<size_t>(v)]; }
std::string_view to_string(TextAlignment v) { return EnumNames<TextAlignment>::names[static_cast<size_t>(v)]; }
std::string_view to_string(TriptychMode v) { return EnumNames<TriptychMode>::names[static_cast<size_t>(v)]; }
std::string_view to_string(LogoPosition v) { return EnumNames<LogoPosition>::names[static_cast<size_t>(v)]; }
std::string_view to_string(WrapKind v) { return kWrapNames[static_cast<size_t>(v)]; }
std::string_view to_string(FontColorKind v) { return kFontColorNames[static_cast<size_t>(v)]; }
std::string_view to_string(PanelLayoutKind v) { return kLayoutNames[static_cast<size_t>(v)]; }

#define VRL_INSTANTIATE(...)                                                \
    template Result<__VA_ARGS__> from_json<__VA_ARGS__>(std::string_view);  \
    template Result<__VA_ARGS__> from_value<__VA_ARGS__>(const JsonValue&); \
    template JsonValue to_value<__VA_ARGS__>(const __VA_ARGS__&);

#define VRL_INSTANTIATE_WITH_LIST(T) \
    VRL_INSTANTIATE(T)               \
    VRL_INSTANTIATE(std::vector<T>)

VRL_INSTANTIATE_WITH_LIST(CanvasConfig)
VRL_INSTANTIATE_WITH_LIST(WrapMethod)
VRL_INSTANTIATE_WITH_LIST(MarkerConfig)
VRL_INSTANTIATE_WITH_LIST(EdgeLabelConfig)
VRL_INSTANTIATE_WITH_LIST(FontColorMode)
VRL_INSTANTIATE_WITH_LIST(ExportConfig)
VRL_INSTANTIATE_WITH_LIST(CropRect)
VRL_INSTANTIATE_WITH_LIST(BacksideConfig)
VRL_INSTANTIATE_WITH_LIST(ExportResult)
VRL_INSTANTIATE_WITH_LIST(CanvasPrepareResult)
VRL_INSTANTIATE_WITH_LIST(PanelDefinition)
VRL_INSTANTIATE_WITH_LIST(PanelLayout)
VRL_INSTANTIATE_WITH_LIST(MultiPanelConfig)
VRL_INSTANTIATE_WITH_LIST(PanelSourceRect)
VRL_INSTANTIATE_WITH_LIST(PanelArrangement)
VRL_INSTANTIATE_WITH_LIST(TriptychConfig)
VRL_INSTANTIATE_WITH_LIST(CollageBorder)
VRL_INSTANTIATE_WITH_LIST(CollageShadow)
VRL_INSTANTIATE_WITH_LIST(CollageItem)
VRL_INSTANTIATE_WITH_LIST(CollageConfig)
VRL_INSTANTIATE_WITH_LIST(CollageTemplateItem)
VRL_INSTANTIATE_WITH_LIST(CollageTemplate)
VRL_INSTANTIATE_WITH_LIST(LogoProfile)
VRL_INSTANTIATE_WITH_LIST(CalibrationProfile)
VRL_INSTANTIATE_WITH_LIST(Preset)
VRL_INSTANTIATE_WITH_LIST(AppSettings)
VRL_INSTANTIATE_WITH_LIST(BatchJob)
VRL_INSTANTIATE_WITH_LIST(std::string)
VRL_INSTANTIATE_WITH_LIST(double)
VRL_INSTANTIATE_WITH_LIST(PrintOrientation)
VRL_INSTANTIATE_WITH_LIST(ExportFormat)
VRL_INSTANTIATE_WITH_LIST(EdgeLabelField)
VRL_INSTANTIATE_WITH_LIST(LabelPosition)
VRL_INSTANTIATE_WITH_LIST(TextAlignment)
VRL_INSTANTIATE_WITH_LIST(TriptychMode)
VRL_INSTANTIATE_WITH_LIST(LogoPosition)
VRL_INSTANTIATE_WITH_LIST(uint32_t)
VRL_INSTANTIATE(bool)
VRL_INSTANTIATE(uint8_t)
VRL_INSTANTIATE(uint64_t)
VRL_INSTANTIATE(Rgb)
VRL_INSTANTIATE(JsonValue)
VRL_INSTANTIATE(std::optional<PrintOrientation>)

#undef VRL_INSTANTIATE_WITH_LIST
#undef VRL_INSTANTIATE

}  // namespace vrl::model
