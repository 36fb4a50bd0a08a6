#pragma once
// The settings file "settings.json" and its four commands.
#include <string>
#include <string_view>
#include <vector>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

std::string default_theme();
std::string default_font_size();
std::string default_export_format();
std::string default_units();
model::AppSettings settings_default();
model::EdgeLabelConfig edge_label_config_default();

// Path of "settings.json"; creates the application data folder.
// Errors: "Failed to get app data dir: {}", "Failed to create dir: {}".
model::Result<std::string> settings_path();

// The stored settings; the default record when the file is absent or does not parse.
// Error: a path error or "Read failed: {}".
model::Result<model::AppSettings> read_settings_or_default();

// The file's reader and writer (pretty form, no line feed at the end).
model::Result<model::AppSettings> app_settings_from_json(std::string_view text);
model::Result<std::string> app_settings_to_pretty_json(const model::AppSettings& s);

// Replaces the file atomically; an unparsable file is kept aside first.
// Errors: a path error, "Serialize failed: {}", "Write failed: {}".
model::Status write_settings(const model::AppSettings& s);

// The command bodies.
model::Result<model::AppSettings> load_settings();
model::Status save_settings(const model::AppSettings& s);
model::Result<std::vector<std::string>> add_recent_file(const std::string& file_path);
model::Result<std::vector<std::string>> get_recent_files();

}  // namespace vrl::store
