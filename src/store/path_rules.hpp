#pragma once
// Rules for names and paths that come from the page or from stored files.
#include <optional>
#include <string>
#include <string_view>

namespace vrl::store {

// The part of a file name after its last dot, when that dot is not the first character.
std::optional<std::string_view> file_extension(std::string_view file_name);

// An id usable unchanged as a file name stem: not empty, no slash, backslash or colon,
// no two dots in a row, no NUL or other control character.
bool is_plain_file_stem(std::string_view id);

// True when `file` exists and its canonical path lies strictly inside the canonical `dir`,
// compared component by component ("logos-x" and "logos/../x" are outside).
bool lies_inside(const std::string& file, const std::string& dir);

// "<prefix><uuid v4, lower-case hyphenated>".
std::string new_random_id(std::string_view prefix);

// Today's date in the local time zone, "%Y-%m-%d".
std::string local_date_today();

}  // namespace vrl::store
