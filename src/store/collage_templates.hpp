#pragma once
// The user's collage templates, one list in "collage_templates.json".
#include <string>
#include <vector>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

// Errors: "Failed to get app data dir: {}", "Failed to create app data dir: {}".
model::Result<std::string> collage_templates_path();

// An absent file is an empty list. Errors besides the path's: "Failed to read templates file: {}",
// "Failed to parse templates file: {}" (a damaged file is never overwritten by the commands).
model::Result<std::vector<model::CollageTemplate>> load_collage_templates();
// Errors besides the path's: "Failed to serialize templates: {}", "Failed to write templates file: {}".
model::Status save_collage_templates(const std::vector<model::CollageTemplate>& list);

// The command bodies.
model::Result<std::vector<model::CollageTemplate>> list_collage_templates();
model::Status save_collage_template(const model::CollageTemplate& t);   // replaces the first of that id, else appends
model::Status delete_collage_template(const std::string& template_id);  // removes every one of that id

}  // namespace vrl::store
