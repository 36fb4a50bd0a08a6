/*
 * Finds the per-user data folder from the environment, or failing that from the password database,
 * and creates folders on demand. ensure_store_dir ties the steps together: it takes the base from
 * app_data_dir_path, appends the sub-folder and hands the result to create_dir_all.
 */
#include "store/app_data.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vrl::store {
namespace {

std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    // No usable $HOME (services, sandboxes): ask the password database.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when no entry matches, so found is tested too. The entry's strings
    // live in buf and are copied into the result before buf goes.
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/')
        return found->pw_dir;
    return {};
}

}  // namespace

model::Result<std::string> app_data_dir_path() {
    std::string base;
    // Relative values are invalid by the XDG rules and are ignored.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home = home_dir();
        if (home.empty()) return model::err("Failed to get app data dir: no home directory found");
        base = home + "/.local/share";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // An empty base makes the join below give "/org.vorlumen.Vorlumen" without a double slash.
    // Other values were trimmed by the loop, as "/data//" to "/data".
    if (base == "/") base.clear();
    return base + "/" + std::string(kAppIdentifier);
}

model::Status create_dir_all(const std::string& path) {
    if (path.empty()) return model::err(std::strerror(ENOENT));
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return model::ok_status();
        return model::err(std::strerror(EEXIST));
    }
    // Create each missing component in turn; a concurrent creator is no error.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        // For "/a/b" this stops at 2 and 4, making "/a" and then "/a/b"; starting at 1 skips the
        // leading slash.
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0755) != 0) {
            int e = errno;
            if (e == EEXIST) {
                if (::stat(part.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
                return model::err(std::strerror(ENOTDIR));
            }
            return model::err(std::strerror(e));
        }
    }
    return model::ok_status();
}

model::Result<std::string> ensure_store_dir(std::string_view sub, std::string_view create_error_prefix) {
    auto dir = app_data_dir_path();
    if (!dir) return dir;
    std::string path = *dir;
    if (!sub.empty()) path += "/" + std::string(sub);
    if (auto st = create_dir_all(path); !st) return model::err(std::string(create_error_prefix) + st.error());
    return path;
}

}  // namespace vrl::store
