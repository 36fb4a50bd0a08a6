#pragma once
// Command-argument readers. The command table parses the page's argument text once and hands
// each command a pointer to the parsed value; nullptr (or a value that is not an object) stands
// for arguments that did not arrive as a JSON object (the "bytes payload" case).
//
//   arg_required<T>(args, command, key) -> Result<T>
//   arg_optional<T>(args, command, key) -> Result<std::optional<T>>   absent or null: none
//
// Each value is read with model::from_value<T> (keys in ascending order, repeats: last wins).
// A failure is already the page's whole text:
//   "invalid args `{key}` for command `{command}`: {reason}" where reason is one of
//   "command {command} missing required key {key}",
//   "command {command} expected a value for key {key} but the IPC call used a bytes payload",
//   or the record failure text (e.g. "missing field `outputDpi`").
// T: any record of records.hpp, std::vector of a record, std::string, double, bool, uint32_t,
// uint8_t, JsonValue, std::vector<std::string>, std::vector<double>.
#include <optional>
#include <string>
#include <string_view>

#include "model/json.hpp"
#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::model {

// "invalid args `{}` for command `{}`: {}"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

namespace detail {
// Looks the key up. Returns nullptr when absent; sets `error` when args is not an object.
const JsonValue* arg_lookup(const JsonValue* args, std::string_view command, std::string_view key, std::string& error);
}  // namespace detail

template <class T>
Result<T> arg_required(const JsonValue* args, std::string_view command, std::string_view key) {
    std::string error;
    const JsonValue* v = detail::arg_lookup(args, command, key, error);
    if (!error.empty()) return err(invalid_args_text(key, command, error));
    if (!v)
        return err(invalid_args_text(key, command,
                                     "command " + std::string(command) + " missing required key " + std::string(key)));
    auto r = from_value<T>(*v);
    if (!r) return err(invalid_args_text(key, command, r.error()));
    return r;
}

template <class T>
Result<std::optional<T>> arg_optional(const JsonValue* args, std::string_view command, std::string_view key) {
    std::string error;
    const JsonValue* v = detail::arg_lookup(args, command, key, error);
    if (!error.empty()) return err(invalid_args_text(key, command, error));
    if (!v || v->is_null()) return std::optional<T>{};
    auto r = from_value<T>(*v);
    if (!r) return err(invalid_args_text(key, command, r.error()));
    return std::optional<T>(std::move(r).value());
}

// Named forms used by several commands.
inline Result<std::string> arg_text(const JsonValue* a, std::string_view cmd, std::string_view key) {
    return arg_required<std::string>(a, cmd, key);
}
inline Result<std::optional<uint32_t>> arg_feather(const JsonValue* a, std::string_view cmd) {
    return arg_optional<uint32_t>(a, cmd, "feather");
}
inline Result<std::optional<PrintOrientation>> arg_orientation(const JsonValue* a, std::string_view cmd) {
    return arg_optional<PrintOrientation>(a, cmd, "orientation");
}
inline Result<std::optional<CropRect>> arg_crop(const JsonValue* a, std::string_view cmd) {
    return arg_optional<CropRect>(a, cmd, "crop");
}
inline Result<std::optional<EdgeLabelConfig>> arg_edge_label_config(const JsonValue* a, std::string_view cmd) {
    return arg_optional<EdgeLabelConfig>(a, cmd, "edgeLabelConfig");
}
inline Result<std::optional<LogoProfile>> arg_logo_profile(const JsonValue* a, std::string_view cmd) {
    return arg_optional<LogoProfile>(a, cmd, "logoProfile");
}
inline Result<std::optional<BacksideConfig>> arg_backside_config(const JsonValue* a, std::string_view cmd) {
    return arg_optional<BacksideConfig>(a, cmd, "backsideConfig");
}
inline Result<ExportConfig> arg_export_config(const JsonValue* a, std::string_view cmd) {
    return arg_required<ExportConfig>(a, cmd, "exportConfig");
}
inline Result<MarkerConfig> arg_marker_config(const JsonValue* a, std::string_view cmd) {
    return arg_required<MarkerConfig>(a, cmd, "markerConfig");
}
inline Result<std::optional<MarkerConfig>> arg_marker_config_opt(const JsonValue* a, std::string_view cmd) {
    return arg_optional<MarkerConfig>(a, cmd, "markerConfig");
}
// key is "config" or "canvasConfig" depending on the command
inline Result<CanvasConfig> arg_canvas_config(const JsonValue* a, std::string_view cmd, std::string_view key) {
    return arg_required<CanvasConfig>(a, cmd, key);
}
inline Result<CollageConfig> arg_collage_config(const JsonValue* a, std::string_view cmd) {
    return arg_required<CollageConfig>(a, cmd, "collageConfig");
}
inline Result<MultiPanelConfig> arg_multi_panel_config(const JsonValue* a, std::string_view cmd) {
    return arg_required<MultiPanelConfig>(a, cmd, "multiPanelConfig");
}
inline Result<std::optional<MultiPanelConfig>> arg_multi_panel_config_opt(const JsonValue* a, std::string_view cmd) {
    return arg_optional<MultiPanelConfig>(a, cmd, "multiPanelConfig");
}
inline Result<std::vector<PanelSourceRect>> arg_panel_rects(const JsonValue* a, std::string_view cmd) {
    return arg_required<std::vector<PanelSourceRect>>(a, cmd, "panelRects");
}

}  // namespace vrl::model
