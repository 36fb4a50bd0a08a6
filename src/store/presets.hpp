#pragma once
// Built-in presets and the user's presets, one file "<id>.json" each in the folder "presets".
#include <string>
#include <vector>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

// The five presets that ship with the program, in their listing order.
std::vector<model::Preset> builtin_presets();

// The presets folder, created with its parents.
// Errors: "Failed to get app data dir: {}", "Failed to create presets dir: {}".
model::Result<std::string> presets_dir();

// The built-ins, then every readable user preset file (sorted by file name).
model::Result<std::vector<model::Preset>> load_all_presets();

// Errors besides the folder's: "Cannot overwrite built-in presets", "Invalid preset id",
// "Serialize failed: {}", "Write failed: {}".
model::Status save_preset(const model::Preset& preset);

// Errors besides the folder's: "Cannot delete built-in presets", "Invalid preset id",
// "Delete failed: {}". A preset without a file is no error.
model::Status delete_preset(const std::string& preset_id);

}  // namespace vrl::store
