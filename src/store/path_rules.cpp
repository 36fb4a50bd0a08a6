/*
 * Checks names and paths before the stores build or delete files with them, and makes fresh ids
 * and date strings. The checks on names look at the text alone, whereas lies_inside asks the file
 * system and needs both paths to exist.
 */
#include "store/path_rules.hpp"

#include <ctime>
#include <filesystem>
#include <system_error>

#include <uuid/uuid.h>

#include "model/file_read.hpp"

namespace vrl::store {

std::optional<std::string_view> file_extension(std::string_view name) {
    auto dot = name.rfind('.');
    // "a.tar.gz" gives "gz" and ".json" gives nothing, but "logo." gives an empty extension, which
    // is not the same as none.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

bool is_plain_file_stem(std::string_view id) {
    if (id.empty()) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative where char is signed, and
        // would be refused as control characters.
        auto c = static_cast<unsigned char>(id[i]);
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':') return false;
        if (c == '.' && i + 1 < id.size() && id[i + 1] == '.') return false;
    }
    return true;
}

bool lies_inside(const std::string& file, const std::string& dir) {
    namespace fs = std::filesystem;
    if (model::names_no_file(file) || model::names_no_file(dir)) return false;
    std::error_code ec;
    fs::path f = fs::canonical(fs::path(file), ec);
    if (ec) return false;
    fs::path d = fs::canonical(fs::path(dir), ec);
    if (ec) return false;
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (fi == f.end() || *fi != *di) return false;
    }
    return fi != f.end();  // at least one component below the folder
}

std::string new_random_id(std::string_view prefix) {
    uuid_t u;
    uuid_generate_random(u);
    // A UUID's text has 36 characters, plus the closing NUL.
    char text[37];
    uuid_unparse_lower(u, text);
    return std::string(prefix) + text;
}

std::string local_date_today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char buf[32];
    size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
    return std::string(buf, n);
}

}  // namespace vrl::store
