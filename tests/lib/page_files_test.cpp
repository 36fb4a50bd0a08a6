/*
 * Checks how requests of the embedded page are mapped: a request to a stored path, an address to
 * the question whether it is the page, and a path to its MIME type. The functions take and return
 * plain values, so no web view is needed.
 */
#include <gtest/gtest.h>

#include "lib/page_files.hpp"

using namespace vrl::lib;

// An empty result is a refusal. Query and fragment are cut off first, so "/?q" counts as the root
// and gives index.html. Dot segments are refused in plain and in percent-encoded form.
TEST(PageFiles, RequestPaths) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/assets/index-abc.js", "/assets/index-abc.js"},
        {"/assets/x.css?v=1#top", "/assets/x.css"},
        {"/?q", "/index.html"},
        {"/../etc/passwd", ""},
        {"/assets/./x.js", ""},
        {"/a/%2e%2e/b", ""},
        {"/a\\b", ""},
        {"relative", ""},
        {"/settings/deep/link", "/settings/deep/link"},  // not stored: the scheme answers index.html
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(page_path_for_request(in), want) << in;
}

// After localhost the text must end or go on with a slash; a port or a longer host name makes it
// another origin.
TEST(PageFiles, OnlyTheAppOriginIsThePage) {
    EXPECT_TRUE(is_page_uri("app://localhost/index.html"));
    EXPECT_TRUE(is_page_uri("app://localhost"));
    EXPECT_TRUE(is_page_uri("app://localhost/?x"));
    EXPECT_FALSE(is_page_uri("app://localhost.evil/"));
    EXPECT_FALSE(is_page_uri("app://localhost:8080/"));
    EXPECT_FALSE(is_page_uri("app://localhost@evil/"));
    EXPECT_FALSE(is_page_uri("https://localhost/"));
    EXPECT_FALSE(is_page_uri("about:blank"));
    EXPECT_FALSE(is_page_uri(""));
}

TEST(PageFiles, MimeTypes) {
    EXPECT_EQ(mime_type_for("/index.html"), "text/html");
    EXPECT_EQ(mime_type_for("/assets/index-x.js"), "text/javascript");
    EXPECT_EQ(mime_type_for("/assets/style.CSS"), "text/css");
    EXPECT_EQ(mime_type_for("/logo-32.png"), "image/png");
    EXPECT_EQ(mime_type_for("/a.svg"), "image/svg+xml");
    EXPECT_EQ(mime_type_for("/fonts/r.woff2"), "font/woff2");
    EXPECT_EQ(mime_type_for("/noext"), "application/octet-stream");
    // The extension is sought in the last segment only, so the dot in the folder name does not
    // count.
    EXPECT_EQ(mime_type_for("/dir.v2/noext"), "application/octet-stream");
    EXPECT_EQ(kContentSecurityPolicy,
              "default-src 'self'; img-src 'self' blob: data:; style-src 'self' 'unsafe-inline'");
}
