/*
 * Loads and saves the settings record as JSON and falls back to defaults when nothing usable is
 * stored. Reads go through read_settings_or_default; writes end in write_settings_locked, entered
 * with the lock held. Adding a recent file keeps that lock from its read to its write, so no other
 * writer's change is lost in between.
 */
#include "store/settings.hpp"

#include <mutex>

#include "store/app_data.hpp"
#include "store/file_io.hpp"
#include "store/recent_files.hpp"

namespace vrl::store {
namespace {

// Read-change-write of the settings is serialised, within the process and beside the file
// (StoreLock); readers need no lock (atomic replace).
std::mutex& settings_mutex() {
    static std::mutex m;
    return m;
}

// The caller must already hold the StoreLock; none is taken here, so that add_recent_file can
// write inside its own locked section.
model::Status write_settings_locked(const model::AppSettings& s) {
    auto path = settings_path();
    if (!path) return std::move(path).take_error();
    auto bytes = app_settings_to_pretty_json(s);
    if (!bytes) return model::err("Serialize failed: " + bytes.error());
    // Handed on to judge the file being replaced: text that fails this parse is kept aside,
    // because it was read as defaults and would otherwise be lost.
    auto parses = [](std::string_view text) { return app_settings_from_json(text).ok(); };
    if (auto st = replace_store_file(*path, *bytes, parses); !st) return model::err("Write failed: " + st.error());
    return model::ok_status();
}

}  // namespace

std::string default_theme() { return "dark"; }
std::string default_font_size() { return "medium"; }
std::string default_export_format() { return "tiff"; }
std::string default_units() { return "metric"; }

model::EdgeLabelConfig edge_label_config_default() { return model::edge_label_config_default(); }

model::AppSettings settings_default() {
    model::AppSettings s = model::default_app_settings();
    s.theme = default_theme();
    s.font_size = default_font_size();
    s.export_format = default_export_format();
    s.units = default_units();
    return s;
}

model::Result<std::string> settings_path() {
    auto dir = ensure_store_dir("", "Failed to create dir: ");
    if (!dir) return dir;
    return *dir + "/settings.json";
}

model::Result<model::AppSettings> app_settings_from_json(std::string_view text) {
    return model::from_json<model::AppSettings>(text);
}

model::Result<std::string> app_settings_to_pretty_json(const model::AppSettings& s) { return model::to_pretty(s); }

model::Result<model::AppSettings> read_settings_or_default() {
    auto path = settings_path();
    if (!path) return std::move(path).take_error();
    auto text = read_store_text(*path);
    // A file that exists but cannot be read is an error, not defaults; add_recent_file would
    // otherwise write defaults over settings that are still there.
    if (!text) return model::err("Read failed: " + text.error());
    if (!text->exists) return settings_default();
    auto parsed = app_settings_from_json(text->text);
    if (!parsed) return settings_default();  // silently, as the reading rule says
    return parsed;
}

model::Status write_settings(const model::AppSettings& s) {
    auto path = settings_path();
    if (!path) return std::move(path).take_error();
    StoreLock lock(settings_mutex(), *path);
    return write_settings_locked(s);
}

model::Result<model::AppSettings> load_settings() { return read_settings_or_default(); }

model::Status save_settings(const model::AppSettings& s) { return write_settings(s); }

model::Result<std::vector<std::string>> add_recent_file(const std::string& file_path) {
    auto path = settings_path();
    if (!path) return std::move(path).take_error();
    StoreLock lock(settings_mutex(), *path);
    auto current = read_settings_or_default();
    if (!current) return std::move(current).take_error();
    model::AppSettings s = std::move(current).value();
    s.recent_files = push_recent_file(std::move(s.recent_files), file_path);
    // Not write_settings: that would lock settings_mutex a second time on this thread, which a
    // std::mutex does not allow.
    if (auto st = write_settings_locked(s); !st) return std::move(st).take_error();
    return s.recent_files;
}

model::Result<std::vector<std::string>> get_recent_files() {
    auto s = read_settings_or_default();  // the defaults hold no recent files
    if (!s) return std::move(s).take_error();
    return std::move(s->recent_files);
}

}  // namespace vrl::store
