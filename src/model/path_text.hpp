#pragma once
// Text and path pieces shared by image intake and the commands: Unicode lower-casing and
// trimming, and the file-name parts (final component, extension, stem) taken the same way
// everywhere.
#include <optional>
#include <string>
#include <string_view>

namespace vrl::model {

// Unicode lower-casing of valid UTF-8 (ASCII-only lower-casing of anything else).
std::string unicode_lower(std::string_view s);

// Trims Unicode white space at both ends of valid UTF-8.
std::string_view trim_unicode_space(std::string_view s);

// The final component of a path: trailing separators and "." components are ignored;
// none for "", "/", "." or a path ending in "..".
std::optional<std::string> path_file_name(std::string_view path);

// The text after the last dot of the final component; none when the component has no dot,
// its only dot is its first character, or it is "..". Raw bytes (not checked for UTF-8).
std::optional<std::string> path_extension(std::string_view path);

// The final component without its last extension (a leading-dot name is its own stem).
std::optional<std::string> path_stem(std::string_view path);

}  // namespace vrl::model
