#pragma once
// The per-user application data folder that holds every store's files.
#include <string>
#include <string_view>

#include "model/result.hpp"

namespace vrl::store {

inline constexpr std::string_view kAppIdentifier = "org.vorlumen.Vorlumen";

// $XDG_DATA_HOME (absolute paths only, else ~/.local/share) joined with the identifier.
// Resolved anew on every call; never created here. Error: "Failed to get app data dir: {}".
model::Result<std::string> app_data_dir_path();

// mkdir -p; an existing folder is fine. The error is the system's description.
model::Status create_dir_all(const std::string& path);

// Resolves the folder, joins `sub` (may be empty) and creates the result with its parents.
// A creation failure gives `create_error_prefix` followed by the system's description.
model::Result<std::string> ensure_store_dir(std::string_view sub, std::string_view create_error_prefix);

}  // namespace vrl::store
