#pragma once
// How the embedded page is served: request paths, MIME types and the page's security policy.
#include <string>
#include <string_view>

namespace vrl::lib {

inline constexpr std::string_view kPageOrigin = "app://localhost";
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'";

// The stored file a request asks for: "/" and "" give "/index.html"; query and fragment dropped.
// Paths with "." or ".." segments, backslashes or NUL ask for nothing stored (empty answer).
std::string page_path_for_request(std::string_view uri_path);

// Whether a URI belongs to the page's own origin (scheme, host and no port or user part).
bool is_page_uri(std::string_view uri);

std::string mime_type_for(std::string_view path);

}  // namespace vrl::lib
