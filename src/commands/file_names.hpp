#pragma once
// Names that the print jobs derive from a source path.
#include <optional>
#include <string>
#include <string_view>

#include "model/records.hpp"

namespace vrl::commands {

// The last component of the path, or none when it has none or it is not valid UTF-8.
std::optional<std::string> path_file_name(std::string_view path);

// The last component, or "unknown".
std::string display_name(std::string_view path);

// The file name without its last extension (a name whose only dot leads keeps it whole),
// or "output" when there is no valid file name.
std::string file_stem_or_output(std::string_view path);

// "tiff", "jpg" or "pdf".
std::string_view extension_for(model::ExportFormat f);

// `dir` joined with `name` by one slash.
std::string join_path(std::string_view dir, std::string_view name);

}  // namespace vrl::commands
