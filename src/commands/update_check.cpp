/*
 * Downloads a JSON manifest over https, checks it field by field and answers whether it describes
 * a newer build than the running one. The curl callbacks fill one Transfer while the request runs;
 * afterwards its body goes through parse_manifest, and the manifest through update_result_json.
 * Errors carry a prefix for the stage that failed: setting up the client, reaching the server, or
 * reading and parsing the response. The Fields helper finds known keys and duplicates for both
 * object readers.
 */
#include "commands/update_check.hpp"

#include <cstdlib>
#include <memory>
#include <tuple>

#include <curl/curl.h>
#include <fmt/format.h>

#include "model/app_facts.hpp"
#include "model/json.hpp"
#include "model/numeric.hpp"

namespace vrl::commands {

// Pieces that are not numbers are dropped rather than counted as zero, so "1.x.3" gives 1, 3, 0.
// Missing places at the end become zero: "2.1" gives 2, 1, 0.
VersionTriple parse_version(std::string_view text) {
    std::vector<uint32_t> nums;
    size_t start = 0;
    while (true) {
        const size_t dot = text.find('.', start);
        const std::string_view piece = text.substr(start, dot == std::string_view::npos ? text.npos : dot - start);
        if (auto n = model::parse_u32_decimal(piece)) nums.push_back(*n);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // Pads to three but never shortens; numbers after the third are simply not read.
    nums.resize(std::max<size_t>(nums.size(), 3), 0);
    return {nums[0], nums[1], nums[2]};
}

// Versions compare as numbers, so 1.10.0 is newer than 1.9.9. The build number decides only when
// both version texts are identical: "1.2" build 9 is no update for "1.2.0" build 5.
bool update_available(std::string_view feed_version, uint32_t feed_build, std::string_view current_version,
                      uint32_t current_build) {
    const VersionTriple f = parse_version(feed_version);
    const VersionTriple c = parse_version(current_version);
    if (std::tie(f.major, f.minor, f.patch) > std::tie(c.major, c.minor, c.patch)) return true;
    return feed_version == current_version && feed_build > current_build;
}

namespace {

using model::JsonValue;

// Describes the value that was found, for the error texts: scalars with their content, arrays and
// objects by kind only.
std::string type_name(const JsonValue& v) {
    switch (v.type()) {
        case model::JsonType::Null: return "null";
        case model::JsonType::Bool: return fmt::format("boolean `{}`", v.as_bool());
        case model::JsonType::Int: return fmt::format("integer `{}`", v.as_int());
        case model::JsonType::UInt: return fmt::format("integer `{}`", v.as_uint());
        case model::JsonType::Float: return fmt::format("floating point `{}`", model::format_json_f64(v.as_double()));
        case model::JsonType::String: return fmt::format("string {}", model::quote_json(v.as_string()));
        case model::JsonType::Array: return "sequence";
        case model::JsonType::Object: return "map";
    }
    return "value";
}

model::Error mismatch(const JsonValue& v, std::string_view expected) {
    return model::err(fmt::format("invalid type: {}, expected {}", type_name(v), expected));
}

model::Result<std::string> read_string(const JsonValue& v) {
    if (!v.is_string()) return mismatch(v, "a string");
    return v.as_string();
}

// Null is a success holding an empty optional, so callers can tell it from a value of the wrong
// type.
model::Result<std::optional<std::string>> read_opt_string(const JsonValue& v) {
    if (v.is_null()) return std::optional<std::string>{};
    auto s = read_string(v);
    if (!s) return std::move(s).take_error();
    return std::optional<std::string>(std::move(*s));
}

// Wrong range and wrong type get different texts. With the u32 limit, 4294967296 is an "invalid
// value", while a string or a floating point number is an "invalid type". A number typed Int is
// refused whatever its value.
model::Result<uint64_t> read_uint(const JsonValue& v, uint64_t max, std::string_view expected) {
    if (v.type() == model::JsonType::UInt && v.as_uint() <= max) return v.as_uint();
    if (v.type() == model::JsonType::UInt || v.type() == model::JsonType::Int)
        return model::err(fmt::format("invalid value: {}, expected {}", type_name(v), expected));
    return mismatch(v, expected);
}

// The known keys of one object, each at most once; others are ignored.
class Fields {
public:
    // Stores pointers into obj, so the parsed document must outlive this object. The first
    // occurrence of a key is kept, and the first key found repeated is remembered for check().
    Fields(const JsonValue& obj, std::vector<std::string_view> known) : known_(std::move(known)), seen_(known_.size()) {
        for (const model::JsonMember& m : obj.as_object()) {
            for (size_t i = 0; i < known_.size(); ++i) {
                if (m.key != known_[i]) continue;
                if (seen_[i]) {
                    if (duplicate_.empty()) duplicate_ = known_[i];
                } else {
                    seen_[i] = &m.value;
                }
            }
        }
    }
    // Call this before get(), which would otherwise hand out the first of two values without any
    // sign of the second.
    model::Status check() const {
        if (!duplicate_.empty()) return model::err(fmt::format("duplicate field `{}`", duplicate_));
        return model::ok_status();
    }
    // A key present with a null value gives a pointer to that null; nullptr means the key is
    // absent. The readers rely on this to tell "missing field" from "invalid type".
    const JsonValue* get(std::string_view key) const {
        for (size_t i = 0; i < known_.size(); ++i)
            if (known_[i] == key) return seen_[i];
        return nullptr;
    }

private:
    // Must stay declared before seen_, whose size is taken from this member during construction.
    std::vector<std::string_view> known_;
    std::vector<const JsonValue*> seen_;
    std::string duplicate_;
};

model::Error missing(std::string_view key) { return model::err(fmt::format("missing field `{}`", key)); }

// The first problem ends the reading, and one bad platform fails the whole manifest, even if it is
// not the platform being asked for.
model::Result<PlatformInfo> read_platform(const JsonValue& v) {
    if (!v.is_object()) return mismatch(v, "struct PlatformInfo");
    Fields f(v, {"url", "size", "beta"});
    if (auto st = f.check(); !st) return std::move(st).take_error();
    PlatformInfo p;
    const JsonValue* url = f.get("url");
    if (!url) return missing("url");
    auto u = read_string(*url);
    if (!u) return std::move(u).take_error();
    p.url = std::move(*u);
    const JsonValue* size = f.get("size");
    if (!size) return missing("size");
    auto sz = read_uint(*size, UINT64_MAX, "u64");
    if (!sz) return std::move(sz).take_error();
    p.size = *sz;
    // Optional, but only by absence: without the key the default of PlatformInfo stays, while an
    // explicit null is a type error.
    if (const JsonValue* beta = f.get("beta")) {
        if (!beta->is_bool()) return mismatch(*beta, "a boolean");
        p.beta = beta->as_bool();
    }
    return p;
}

}  // namespace

// Fields are read in a fixed order, not in document order, so that order decides which of several
// errors is reported. Duplicates come before all missing or mistyped fields.
model::Result<VersionManifest> parse_manifest(std::string_view body) {
    auto doc = model::parse_json(body);
    if (!doc) return std::move(doc).take_error();
    const JsonValue& root = *doc;
    if (!root.is_object()) return mismatch(root, "struct VersionManifest");
    Fields f(root, {"version", "build", "date", "notes", "notes_de", "platforms"});
    if (auto st = f.check(); !st) return std::move(st).take_error();
    VersionManifest m;

    const JsonValue* version = f.get("version");
    if (!version) return missing("version");
    auto ver = read_string(*version);
    if (!ver) return std::move(ver).take_error();
    m.version = std::move(*ver);

    const JsonValue* build = f.get("build");
    if (!build) return missing("build");
    // The limit is what makes the narrowing cast below lossless.
    auto b = read_uint(*build, 0xFFFFFFFFull, "u32");
    if (!b) return std::move(b).take_error();
    m.build = static_cast<uint32_t>(*b);

    if (const JsonValue* date = f.get("date")) {
        auto d = read_string(*date);  // text, never null
        if (!d) return std::move(d).take_error();
        m.date = std::move(*d);
    }
    if (const JsonValue* notes = f.get("notes")) {
        auto n = read_opt_string(*notes);
        if (!n) return std::move(n).take_error();
        m.notes = std::move(*n);
    }
    if (const JsonValue* notes_de = f.get("notes_de")) {
        auto n = read_opt_string(*notes_de);
        if (!n) return std::move(n).take_error();
        m.notes_de = std::move(*n);
    }

    const JsonValue* platforms = f.get("platforms");
    if (!platforms) return missing("platforms");
    if (!platforms->is_object()) return mismatch(*platforms, "a map");
    for (const model::JsonMember& member : platforms->as_object()) {
        auto p = read_platform(member.value);
        if (!p) return std::move(p).take_error();
        // Unlike the fixed fields, a repeated platform key is no error: the later entry overwrites
        // the earlier one in its place, so keys in m.platforms stay unique.
        bool replaced = false;
        for (auto& [key, info] : m.platforms) {
            if (key == member.key) {
                info = *p;
                replaced = true;
            }
        }
        if (!replaced) m.platforms.emplace_back(member.key, std::move(*p));
    }
    return m;
}

// An unknown platform key or a download address without the https prefix leaves entry null, and
// both downloadUrl and fileSize are then written as null.
std::string update_result_json(const VersionManifest& m, std::string_view platform_key) {
    const PlatformInfo* entry = nullptr;
    for (const auto& [key, info] : m.platforms)
        if (key == platform_key) entry = &info;
    // Only an https download is offered.
    if (entry && entry->url.rfind("https://", 0) != 0) entry = nullptr;
    // Depends on version and build alone, so updateAvailable can be true while downloadUrl is
    // null.
    const bool available = update_available(m.version, m.build, model::kAppVersion, model::kBuildNumber);
    return fmt::format(
        "{{\"updateAvailable\":{},\"latestVersion\":{},\"latestBuild\":{},\"currentVersion\":{},\"currentBuild\":{},"
        "\"downloadUrl\":{},\"releaseNotes\":{},\"releaseDate\":{},\"fileSize\":{}}}",
        available ? "true" : "false", model::quote_json(m.version), m.build, model::quote_json(model::kAppVersion),
        model::kBuildNumber, entry ? model::quote_json(entry->url) : "null",
        m.notes ? model::quote_json(*m.notes) : "null", model::quote_json(m.date),
        entry ? fmt::format("{}", entry->size) : "null");
}

std::string update_feed_url() {
    // A variable set to an empty text counts as unset.
    const char* v = std::getenv("VRL_UPDATE_FEED_URL");
    return (v && *v) ? std::string(v) : std::string(kDefaultUpdateFeedUrl);
}

namespace {

// Tests run a local https feed with a certificate of their own: VRL_UPDATE_CA_FILE names the file
// to trust in place of the system's. It only widens whom https trusts; plain http stays refused.
std::string env_ca_file() {
    const char* v = std::getenv("VRL_UPDATE_CA_FILE");
    return (v && *v) ? std::string(v) : std::string();
}

}  // namespace

namespace {

// State of one request, shared by the curl callbacks through their user pointer and read once the
// transfer has ended. Limit must be set first, as its default of 0 refuses any body byte.
struct Transfer {
    std::string body;
    size_t limit = 0;
    bool too_large = false;
    // The headers of the final response arrived: later failures are reading the body. A redirect
    // that is followed is not that response; a failure on its way is still the request's.
    bool response_started = false;
    // Status and location describe the header block being read and start afresh with each status
    // line.
    int status = 0;
    bool location = false;
};

// The prefix must be given in lower case, because only the letters of s are folded.
bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// Runs for each header line of each response, redirects included. A 302 with a Location leaves
// response_started false, and the 200 after it sets it. A 302 without a Location is itself the
// final response.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::string_view line(data, size * n);
    if (starts_with_nocase(line, "http/")) {
        const size_t sp = line.find(' ');
        t->status = 0;
        for (size_t i = sp == std::string_view::npos ? line.size() : sp + 1;
             i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
            t->status = t->status * 10 + (line[i] - '0');
        t->location = false;
    } else if (starts_with_nocase(line, "location:")) {
        t->location = true;
    } else if (line == "\r\n" || line == "\n") {
        // End of one header block: curl follows a 3xx that names a Location; 1xx are interim.
        const bool followed = t->status >= 300 && t->status < 400 && t->location;
        if (t->status >= 200 && !followed) t->response_started = true;
    }
    // Any other count would make curl abort the transfer.
    return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->response_started = true;
    const size_t len = size * n;
    // Checked before appending, so the body never exceeds the limit. With a limit of 1000 and 900
    // bytes held, a chunk of 100 fits and one of 101 stops the transfer.
    if (t->body.size() + len > t->limit) {
        t->too_large = true;
        return 0;  // stops the transfer
    }
    t->body.append(data, len);
    return len;
}

// Keeps the result of the global setup, so a failure there is reported again by every later check
// instead of being retried.
struct CurlGlobal {
    CURLcode code;
    CurlGlobal() : code(curl_global_init(CURL_GLOBAL_DEFAULT)) {}
};

}  // namespace

model::Result<std::string> check_for_updates(const FetchOptions& options) {
    static CurlGlobal global;  // once per process, before any thread uses curl
    if (global.code != CURLE_OK)
        return model::err(fmt::format("HTTP client error: {}", curl_easy_strerror(global.code)));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return model::err("HTTP client error: the client could not be created");

    Transfer t;
    t.limit = options.max_body_bytes;
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    CURLcode setup = CURLE_OK;
    // Keeps the first failure. One option that could not be set stops the request before it is
    // sent, so it never runs without the https restriction or the size callback.
    auto set = [&](CURLcode c) {
        if (setup == CURLE_OK) setup = c;
    };
    set(curl_easy_setopt(h, CURLOPT_URL, options.url.c_str()));
    // https only, also after redirects; certificates and host names are checked.
    set(curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
    set(curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L));
    set(curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L));
    // The caller's file takes precedence over the environment; if both are empty, curl keeps its
    // default trust store.
    const std::string ca_file = options.ca_file.empty() ? env_ca_file() : options.ca_file;
    if (!ca_file.empty()) set(curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str()));
    set(curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms));
    set(curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, options.total_timeout_ms));
    set(curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L));  // worker threads: no SIGALRM for timeouts
    set(curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf));
    set(curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header));
    set(curl_easy_setopt(h, CURLOPT_HEADERDATA, &t));
    set(curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body));
    set(curl_easy_setopt(h, CURLOPT_WRITEDATA, &t));
    if (setup != CURLE_OK) return model::err(fmt::format("HTTP client error: {}", curl_easy_strerror(setup)));

    const CURLcode rc = curl_easy_perform(h);
    // Must come before the test of rc: stopping in on_body also makes curl report a write error,
    // which would hide the real reason.
    if (t.too_large) return model::err(fmt::format("Parse error: the response is larger than {} bytes", t.limit));
    if (rc != CURLE_OK) {
        const std::string why = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
        // Reached by a plain http address as well as by a redirect to one, and tested first so
        // that the text names the https rule.
        if (rc == CURLE_UNSUPPORTED_PROTOCOL)
            return model::err(fmt::format("Network error: only https is used ({})", why));
        if (t.response_started) return model::err(fmt::format("Parse error: {}", why));
        return model::err(fmt::format("Network error: {}", why));
    }
    // An HTTP error status is not a curl failure here, so the body of a 404 page also arrives at
    // this point and has to parse as a manifest.
    auto manifest = parse_manifest(t.body);
    if (!manifest) return model::err(fmt::format("Parse error: {}", manifest.error()));
    return update_result_json(*manifest);
}

}  // namespace vrl::commands
