#pragma once
// Asks the update feed whether a newer version exists: feed parsing, version comparison, fetch.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/result.hpp"

namespace vrl::commands {

inline constexpr std::string_view kPlatformKey = "linux-x86_64";
inline constexpr std::string_view kDefaultUpdateFeedUrl = "https://vorlumen.example/version.json";

struct VersionTriple {
    uint32_t major = 0, minor = 0, patch = 0;
    friend bool operator==(const VersionTriple&, const VersionTriple&) = default;
};

// Pieces that are not 32-bit decimal numbers are dropped; missing ones are 0.
VersionTriple parse_version(std::string_view text);

// Greater numbers, or exactly the same version text with a greater build number.
bool update_available(std::string_view feed_version, uint32_t feed_build, std::string_view current_version,
                      uint32_t current_build);

struct PlatformInfo {
    std::string url;
    uint64_t size = 0;
    bool beta = false;
};

struct VersionManifest {
    std::string version;
    uint32_t build = 0;
    std::string date;
    std::optional<std::string> notes;
    std::optional<std::string> notes_de;
    std::vector<std::pair<std::string, PlatformInfo>> platforms;  // a repeated key: the last one
};

// The feed's "version.json"; the error is the reason without the "Parse error: " beginning.
model::Result<VersionManifest> parse_manifest(std::string_view body);

// The reply object for this platform; a download that is not https is not offered.
std::string update_result_json(const VersionManifest& m, std::string_view platform_key = kPlatformKey);

struct FetchOptions {
    std::string url;
    long connect_timeout_ms = 10000;
    long total_timeout_ms = 15000;
    size_t max_body_bytes = 1 << 20;  // the feed is a few hundred bytes
    std::string ca_file;              // tests: trust this certificate instead of the system's
};

// UPDATE_FEED_URL: the environment's VRL_UPDATE_FEED_URL, else the built-in address.
std::string update_feed_url();

// One GET over https; the reply JSON, or "HTTP client error: ", "Network error: " or "Parse error: ".
model::Result<std::string> check_for_updates(const FetchOptions& options);

}  // namespace vrl::commands
