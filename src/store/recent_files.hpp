#pragma once
#include <string>
#include <vector>

namespace vrl::store {

inline constexpr size_t kMaxRecentFiles = 20;

// Puts `path` first, drops every other entry equal to it byte for byte, keeps the first 20.
std::vector<std::string> push_recent_file(std::vector<std::string> list, const std::string& path);

}  // namespace vrl::store
