/*
 * Derives display names, output stems, extensions and joined paths from path text alone, without
 * touching the disk.
 */
#include "commands/file_names.hpp"

#include "model/path_text.hpp"
#include "model/utf8.hpp"

namespace vrl::commands {
std::optional<std::string> path_file_name(std::string_view path) {
    auto name = model::path_file_name(path);
    if (!name || !model::is_valid_utf8(*name)) return std::nullopt;
    return name;
}

std::string display_name(std::string_view path) { return path_file_name(path).value_or("unknown"); }

std::string file_stem_or_output(std::string_view path) {
    // The whole name must be valid UTF-8 before its stem is taken, so a bad extension also gives
    // "output".
    if (!path_file_name(path)) return "output";
    return model::path_stem(path).value_or("output");
}

std::string_view extension_for(model::ExportFormat f) {
    switch (f) {
        case model::ExportFormat::Tiff: return "tiff";
        case model::ExportFormat::Jpeg: return "jpg";
        case model::ExportFormat::Pdf: return "pdf";
    }
    return "tiff";
}

std::string join_path(std::string_view dir, std::string_view name) {
    std::string out(dir);
    // An empty directory gets no slash, so the result stays relative: "" and "a.tiff" give
    // "a.tiff", while "/x/" gives "/x/a.tiff".
    if (!out.empty() && out.back() != '/') out += '/';
    out += name;
    return out;
}

}  // namespace vrl::commands
