/*
 * Keeps the calibration profiles as one JSON list and hands out the factors of the profile chosen
 * in the settings. Changes to a single profile take the store lock, load the whole list, edit it
 * in memory and write it back through save_locked, so changes made under that lock do not
 * overwrite one another. Loading takes no lock of its own, which lets the changing methods call it
 * while they hold theirs.
 */
#include "store/calibration.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

#include "store/app_data.hpp"
#include "store/file_io.hpp"
#include "store/path_rules.hpp"
#include "store/settings.hpp"

namespace vrl::store {
namespace {

using List = std::vector<model::CalibrationProfile>;

std::mutex& calibration_mutex() {
    static std::mutex m;
    return m;
}

// The caller must already hold the lock from lock_profiles. Calling the public
// save_calibration_profiles from a method that holds it would lock the same mutex twice.
model::Status save_locked(const List& list) {
    auto path = calibration_profiles_path();
    if (!path) return std::move(path).take_error();
    if (auto st = replace_store_json(*path, list); !st) return model::err("Write failed: " + st.error());
    return model::ok_status();
}

// The store's lock, beside "calibration_profiles.json"; the path error is the reply.
model::Result<std::unique_ptr<StoreLock>> lock_profiles() {
    auto path = calibration_profiles_path();
    if (!path) return std::move(path).take_error();
    return std::make_unique<StoreLock>(calibration_mutex(), *path);
}

}  // namespace

// Besides zero and negative values this rejects NaN and infinity: 1.02 passes, 0.0 does not.
bool is_usable_factor(double f) { return std::isfinite(f) && f > 0.0; }

// Creates the folder as a side effect, so even a mere read can fail with "Failed to create dir: ".
model::Result<std::string> calibration_profiles_path() {
    auto dir = ensure_store_dir("", "Failed to create dir: ");
    if (!dir) return dir;
    return *dir + "/calibration_profiles.json";
}

model::Result<List> load_calibration_profiles() {
    auto path = calibration_profiles_path();
    if (!path) return std::move(path).take_error();
    auto text = read_store_text(*path);
    if (!text) return model::err("Read failed: " + text.error());
    // A missing file is a normal empty list, whereas a failed read is an error that stops the
    // changing methods before they write.
    if (!text->exists) return List{};
    auto list = model::from_json<List>(text->text);
    if (!list) return List{};  // an unparsable file counts as empty; it is kept aside on the next save
    return list;
}

model::Status save_calibration_profiles(const List& list) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    return save_locked(list);
}

model::Result<List> list_calibration_profiles() { return load_calibration_profiles(); }

model::Result<model::CalibrationProfile> save_calibration_profile(model::CalibrationProfile profile) {
    if (!is_usable_factor(profile.factor_length) || !is_usable_factor(profile.factor_width))
        return model::err("Calibration factors must be positive numbers");
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_calibration_profiles();
    if (!list) return std::move(list).take_error();
    // An empty id asks for a new profile. A given id replaces the entry that has it, or is
    // appended if there is none.
    if (profile.id.empty()) profile.id = new_random_id("cal-");
    if (profile.created_at.empty()) profile.created_at = local_date_today();
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.id == profile.id; });
    if (it != list->end()) *it = profile;
    else list->push_back(profile);
    if (auto st = save_locked(*list); !st) return std::move(st).take_error();
    return profile;
}

model::Status delete_calibration_profile(const std::string& id) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_calibration_profiles();
    if (!list) return std::move(list).take_error();
    // An unknown id removes nothing and is no error; the list is still written back.
    std::erase_if(*list, [&](const auto& p) { return p.id == id; });
    return save_locked(*list);
}

model::Result<model::CalibrationProfile> set_calibration_profile_orientation(
    const std::string& id, std::optional<model::PrintOrientation> orientation) {
    auto lock = lock_profiles();
    if (!lock) return std::move(lock).take_error();
    auto list = load_calibration_profiles();
    if (!list) return std::move(list).take_error();
    auto it = std::find_if(list->begin(), list->end(), [&](const auto& p) { return p.id == id; });
    if (it == list->end()) return model::err("Profile '" + id + "' not found");
    // An empty optional clears the default orientation.
    it->default_orientation = orientation;
    model::CalibrationProfile changed = *it;
    if (auto st = save_locked(*list); !st) return std::move(st).take_error();
    return changed;
}

// Falls back to default-constructed factors on each failure, so the caller cannot tell an
// unreadable store from no active profile.
CalibrationFactors active_calibration_factors() {
    auto settings = read_settings_or_default();
    if (!settings) return {};
    const auto& active = settings->active_calibration_profile_id;
    if (!active || active->empty()) return {};
    auto list = load_calibration_profiles();
    if (!list) return {};
    for (const auto& p : *list) {
        // The first entry with the id decides. If one of its factors is unusable, as with length
        // 1.01 and width 0, both are dropped.
        if (p.id != *active) continue;
        // A hand-edited file can hold factors that would give an empty or absurd print.
        if (!is_usable_factor(p.factor_length) || !is_usable_factor(p.factor_width)) return {};
        return CalibrationFactors{p.factor_length, p.factor_width, p.default_orientation};
    }
    return {};
}

}  // namespace vrl::store
