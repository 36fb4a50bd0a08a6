/*
 * Removes old entries of the path before putting it in front, so a repeated file moves up instead
 * of appearing twice.
 */
#include "store/recent_files.hpp"

#include <algorithm>

namespace vrl::store {

std::vector<std::string> push_recent_file(std::vector<std::string> list, const std::string& path) {
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (list.size() > kMaxRecentFiles) list.resize(kMaxRecentFiles);
    return list;
}

}  // namespace vrl::store
