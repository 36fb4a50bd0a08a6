/*
 * Lower-cases and trims UTF-8 text and splits slash-separated paths into file name, extension and
 * stem, working on the string alone without touching the file system. The text functions walk code
 * points through decode_utf8. The extension and stem both start from path_file_name, so a path
 * without a usable last name yields nullopt from all three.
 */
#include "model/path_text.hpp"

#include <locale.h>
#include <wctype.h>

#include <cstdint>

#include "model/utf8.hpp"

namespace vrl::model {
namespace {

bool is_unicode_space(int32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

// The C.UTF-8 locale carries the Unicode case tables; it is used only through the _l calls,
// so the process locale is never touched.
locale_t utf8_ctype() {
    // Created once on first use and kept for the life of the process; stays null when the system
    // lacks this locale, which unicode_lower checks for.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

// Splits off the final component the way the page's paths are meant: "a/b/" and "a/b/." both
// end in "b".
std::string_view final_component(std::string_view path) {
    // Loops because one strip can expose another: "a/b/./" becomes "a/b/.", then "a/b".
    while (true) {
        while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        if (path.size() >= 2 && path.substr(path.size() - 2) == "/.") {
            path.remove_suffix(2);
            if (path.empty()) return "/";
            continue;
        }
        break;
    }
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string unicode_lower(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    const locale_t loc = utf8_ctype();
    for (size_t i = 0; i < s.size();) {
        int32_t cp;
        const size_t n = decode_utf8(s, i, cp);
        // Undecodable bytes are copied unchanged, so malformed input survives.
        if (cp < 0) {
            for (size_t k = 0; k < n; ++k) out += s[i + k];
        } else if (cp < 0x80) {
            out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        } else if (cp == 0x130) {
            out += "i\xCC\x87";  // the one code point whose lower case is two
        } else if (loc != static_cast<locale_t>(0)) {
            append_utf8(out, static_cast<uint32_t>(towlower_l(static_cast<wint_t>(cp), loc)));
        } else {
            // Without the locale, non-ASCII characters keep their case.
            out.append(s.substr(i, n));
        }
        i += n;
    }
    return out;
}

// The result is a view into the caller's buffer, which must outlive it.
std::string_view trim_unicode_space(std::string_view s) {
    size_t begin = 0;
    while (begin < s.size()) {
        int32_t cp;
        const size_t n = decode_utf8(s, begin, cp);
        if (!is_unicode_space(cp)) break;
        begin += n;
    }
    size_t end = s.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<uint8_t>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        int32_t cp;
        const size_t n = decode_utf8(s, start, cp);
        // The decoded length must land exactly on end; otherwise the tail is malformed and stays.
        if (start + n != end || !is_unicode_space(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::optional<std::string> path_file_name(std::string_view path) {
    if (path.empty()) return std::nullopt;
    const std::string_view name = final_component(path);
    // "/" arrives here as an empty name, "/." as "/".
    if (name.empty() || name == "/" || name == "." || name == "..") return std::nullopt;
    return std::string(name);
}

std::optional<std::string> path_extension(std::string_view path) {
    const auto name = path_file_name(path);
    if (!name) return std::nullopt;
    const size_t dot = name->rfind('.');
    // A leading dot alone starts no extension, so ".profile" has none, while "a." has an empty
    // one.
    if (dot == std::string::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

std::optional<std::string> path_stem(std::string_view path) {
    const auto name = path_file_name(path);
    if (!name) return std::nullopt;
    const size_t dot = name->rfind('.');
    // Cuts at the last dot only: "a.tar.gz" gives "a.tar", and ".profile" stays whole.
    if (dot == std::string::npos || dot == 0) return name;
    return name->substr(0, dot);
}

}  // namespace vrl::model
