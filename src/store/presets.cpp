/*
 * Offers a fixed set of presets from code together with the user's own, which are stored as one
 * JSON file per preset and named after the id. Loading puts the fixed ones first and then adds
 * each file that reads and parses. Saving and deleting refuse built-in presets, check the id
 * before making a path from it, and then work under one lock shared by the whole folder. Loading
 * takes no lock.
 */
#include "store/presets.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "store/app_data.hpp"
#include "store/file_io.hpp"
#include "store/path_rules.hpp"

namespace vrl::store {
namespace {

// delete_preset knows a built-in by this prefix alone, so the id of each entry in builtin_presets
// has to begin with it.
constexpr std::string_view kBuiltinPrefix = "builtin-";
constexpr std::string_view kInvalidId = "Invalid preset id";

std::mutex& presets_mutex() {
    static std::mutex m;
    return m;
}

model::Preset builtin(const char* id, const char* name, const char* description, double w, double h, double depth) {
    model::Preset p;
    p.id = id;
    p.name = name;
    p.description = description;
    p.width_mm = w;
    p.height_mm = h;
    p.frame_depth_mm = depth;
    p.overlap_mm = 3.0;
    p.back_margin_mm = 20.0;
    p.wrap_method = model::WrapMethod{};
    p.output_dpi = 300;
    p.feather = 3;
    p.is_built_in = true;
    return p;
}

}  // namespace

std::vector<model::Preset> builtin_presets() {
    // Texts in UTF-8: U+00D7 multiplication sign, U+00E4 a with diaeresis.
    return {
        builtin("builtin-quick-standard", "Quick Standard 60\u00d740", "60\u00d740cm, 20mm Rahmen, Spiegelung", 600.0,
                400.0, 20.0),
        builtin("builtin-galerie-gross", "Galerie 100\u00d770", "100\u00d770cm, 38mm Galerie-Rahmen", 1000.0, 700.0,
                38.0),
        builtin("builtin-panorama", "Panorama 40\u00d7120", "40\u00d7120cm Panorama, 38mm Rahmen", 400.0, 1200.0, 38.0),
        builtin("builtin-quadrat-klein", "Quadrat 30\u00d730", "30\u00d730cm quadratisch, 20mm Rahmen", 300.0, 300.0,
                20.0),
        builtin("builtin-portrait", "Hochformat 40\u00d760", "40\u00d760cm Portr\u00e4t, 38mm Galerie", 400.0, 600.0,
                38.0),
    };
}

model::Result<std::string> presets_dir() { return ensure_store_dir("presets", "Failed to create presets dir: "); }

model::Result<std::vector<model::Preset>> load_all_presets() {
    std::vector<model::Preset> out = builtin_presets();
    auto dir = presets_dir();
    if (!dir) return std::move(dir).take_error();

    DIR* d = ::opendir(dir->c_str());
    if (!d) return out;  // an unlistable folder gives the built-ins alone
    std::vector<std::string> names;
    while (dirent* e = ::readdir(d)) {
        // The view points into memory that the next readdir may overwrite, so a name to be kept is
        // copied into the vector.
        std::string_view name = e->d_name;
        auto ext = file_extension(name);
        // The match is exact and looks at the last dot only, so a kept "x.json.bad" is not loaded
        // as a preset.
        if (ext && *ext == "json") names.emplace_back(name);
    }
    ::closedir(d);
    // The listing order is the system's; sort so that "user-<ms>" ids come in saving order.
    std::sort(names.begin(), names.end());

    for (const auto& name : names) {
        auto text = read_store_text(*dir + "/" + name);
        // A file that vanished since the listing, or that cannot be read or parsed, is passed
        // over, so one damaged preset does not hide the others.
        if (!text || !text->exists) continue;
        auto preset = model::from_json<model::Preset>(text->text);
        if (!preset) continue;
        out.push_back(std::move(preset).value());
    }
    return out;
}

model::Status save_preset(const model::Preset& preset) {
    if (preset.is_built_in) return model::err("Cannot overwrite built-in presets");
    // The id becomes the file name, so one with a slash or two dots in a row must be refused
    // before the path is built.
    if (!is_plain_file_stem(preset.id)) return model::err(std::string(kInvalidId));
    auto dir = presets_dir();
    if (!dir) return std::move(dir).take_error();
    // The lock's name is made from the folder's path, so its file lands next to the folder and not
    // among the presets. Saving a preset and deleting another also wait for each other.
    StoreLock lock(presets_mutex(), *dir);  // "presets.lock" beside the folder
    if (auto st = replace_store_json(*dir + "/" + preset.id + ".json", preset); !st)
        return model::err("Write failed: " + st.error());
    return model::ok_status();
}

model::Status delete_preset(const std::string& preset_id) {
    // compare shortens the range to the id's length, so an id shorter than the prefix, even an
    // empty one, is simply unequal and does not throw.
    if (preset_id.compare(0, kBuiltinPrefix.size(), kBuiltinPrefix) == 0)
        return model::err("Cannot delete built-in presets");
    if (!is_plain_file_stem(preset_id)) return model::err(std::string(kInvalidId));
    auto dir = presets_dir();
    if (!dir) return std::move(dir).take_error();
    std::string path = *dir + "/" + preset_id + ".json";
    StoreLock lock(presets_mutex(), *dir);
    struct stat st {};
    // A preset that has no file counts as deleted, so deleting it twice succeeds. lstat looks at
    // the entry itself, so a link whose target is gone is still found and removed.
    if (::lstat(path.c_str(), &st) != 0) return model::ok_status();
    if (::unlink(path.c_str()) != 0) return model::err(std::string("Delete failed: ") + std::strerror(errno));
    return model::ok_status();
}

}  // namespace vrl::store
