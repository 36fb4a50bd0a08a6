/*
 * Maps page requests to stored paths, tells the page's own URIs from others and picks a MIME type
 * by extension. It works on text alone and opens no files.
 */
#include "lib/page_files.hpp"

#include <array>
#include <utility>

namespace vrl::lib {

std::string page_path_for_request(std::string_view p) {
    // Cut first, so "/?x=1" becomes "/" and then "/index.html", and the checks below see the path
    // only.
    const size_t cut = p.find_first_of("?#");
    if (cut != std::string_view::npos) p = p.substr(0, cut);
    if (p.empty() || p == "/") return "/index.html";
    if (p.front() != '/') return {};
    if (p.find('\\') != std::string_view::npos || p.find('\0') != std::string_view::npos) return {};
    size_t start = 1;
    // `<=` admits the empty segment after a trailing slash, where the search finds no further
    // slash and the loop ends.
    while (start <= p.size()) {
        size_t slash = p.find('/', start);
        std::string_view seg = p.substr(start, slash == std::string_view::npos ? p.npos : slash - start);
        // Nothing is decoded here, so a percent sign is refused outright; otherwise "%2e%2e" would
        // pass as an ordinary name.
        if (seg == "." || seg == ".." || seg.find('%') != std::string_view::npos) return {};
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return std::string(p);
}

bool is_page_uri(std::string_view uri) {
    if (uri.substr(0, kPageOrigin.size()) != kPageOrigin) return false;
    const std::string_view rest = uri.substr(kPageOrigin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::string mime_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".css", "text/css"},
        {".json", "application/json"},
        {".map", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
        {".txt", "text/plain"},
    }};
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // The dot must follow the last slash, so "/a.b/c" has no extension.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        std::string ext(path.substr(dot));
        for (char& c : ext)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        for (const auto& [e, t] : types)
            if (e == ext) return std::string(t);
    }
    return "application/octet-stream";
}

}  // namespace vrl::lib
