/*
 * Filters program arguments down to existing image files and hands their paths to the page. Paths
 * travel one of two ways: while the pending list in the context is present they are added to it,
 * and once take_pending_open_files has removed the list they go out as an event. The mutex in the
 * context guards that switch, so a path lands on one side or the other.
 */
#include "lib/open_files.hpp"

#include <array>
#include <filesystem>
#include <system_error>

#include "model/json.hpp"
#include "model/utf8.hpp"

namespace vrl::lib {
namespace fs = std::filesystem;

bool is_supported_extension(std::string_view ext) {
    static constexpr std::array<std::string_view, 8> exts{"jpg", "png", "tif", "jpeg", "tiff", "webp", "heic", "heif"};
    for (std::string_view e : exts)
        if (e == ext) return true;
    return false;
}

namespace {

// The text after the last dot of the last component; none for "..", "", ".name" or invalid UTF-8.
std::optional<std::string> extension_of(const std::string& path) {
    // Only the last component counts: "/x.d/photo" has no extension, and "/x/a.b.PNG" gives "png".
    // A name ending in a dot gives an empty text, which is_supported_extension refuses.
    const size_t slash = path.find_last_of('/');
    std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    std::string_view ext = name.substr(dot + 1);
    if (!model::is_valid_utf8(ext)) return std::nullopt;
    std::string lower(ext);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::optional<std::string> accept_open_file_arg(std::string_view arg, std::string_view cwd) {
    if (arg.empty()) return std::nullopt;
    std::string path;
    if (arg.front() == '/' || cwd.empty()) {
        path = std::string(arg);
    } else {
        path = (fs::path(std::string(cwd)) / fs::path(std::string(arg))).string();
    }
    // The name is tested before the disk, so arguments that are not images cost no file access.
    const auto ext = extension_of(path);
    if (!ext || !is_supported_extension(*ext)) return std::nullopt;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);  // follows links
    if (ec || st.type() != fs::file_type::regular) return std::nullopt;
    // Converted only after the status check, which needs the path's original bytes to find the
    // file.
    return model::lossy_utf8(path);
}

std::vector<std::string> accept_open_file_args(const std::vector<std::string>& args, std::string_view cwd) {
    std::vector<std::string> out;
    for (const std::string& a : args)
        if (auto p = accept_open_file_arg(a, cwd)) out.push_back(std::move(*p));
    return out;
}

std::vector<std::string> collect_open_file_args(const std::vector<std::string>& args_without_program) {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    // If the working folder cannot be read, the empty text keeps relative arguments as they are.
    return accept_open_file_args(args_without_program, ec ? std::string() : cwd.string());
}

void deliver_open_files(AppContext& ctx, const std::vector<std::string>& paths,
                        const std::function<void()>& present_window) {
    if (present_window) present_window();
    if (paths.empty() || !ctx.open_files) return;
    {
        std::lock_guard lock(ctx.open_files->mutex);
        // Presence decides, not content: an empty list still means that nobody has collected yet.
        if (ctx.open_files->pending) {
            auto& list = *ctx.open_files->pending;
            list.insert(list.end(), paths.begin(), paths.end());
            return;
        }
    }
    ctx.emit_event("open-files", json_string_array(paths));
}

std::vector<std::string> take_pending_open_files(AppContext& ctx) {
    if (!ctx.open_files) return {};
    std::lock_guard lock(ctx.open_files->mutex);
    std::vector<std::string> out;
    if (ctx.open_files->pending) out = std::move(*ctx.open_files->pending);
    // A moved-from list would still count as present and keep swallowing later paths; the reset
    // makes deliver_open_files send events from now on.
    ctx.open_files->pending.reset();
    return out;
}

std::string json_string_array(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) out += ',';
        model::append_json_quoted(out, items[i]);
    }
    out += ']';
    return out;
}

}  // namespace vrl::lib
