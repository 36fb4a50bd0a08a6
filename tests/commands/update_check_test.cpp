/*
 * Checks how the program finds out about an update, from the version text up to a fetch over
 * https. The first tests call the single steps directly: parsing a version, comparing it, parsing
 * the manifest and building the JSON reply. The loopback tests run check_for_updates against a
 * TlsServer, which answers one connection on its own thread with a certificate that TestCert makes
 * and writes to a temporary file for the client to load. The prefix of an error tells how far a
 * request came: "Network error: " when no usable response arrived, "Parse error: " when one began
 * but gave no manifest.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "commands/update_check.hpp"

using namespace vrl::commands;

// Pieces between dots that are not unsigned 32-bit numbers are dropped, and later ones move up:
// "26.x.9" becomes 26, 9, 0. The first three that remain count, and missing ones are 0. A leading
// plus sign is accepted, a leading space is not. 4294967295 still fits, while 4294967296 is
// dropped like a word.
TEST(UpdateCheck, ParseVersionDropsPiecesThatAreNotNumbers) {
    const std::vector<std::pair<std::string, VersionTriple>> cases{
        {"26.0.7", {26, 0, 7}},
        {"27", {27, 0, 0}},
        {"26.1", {26, 1, 0}},
        {"", {0, 0, 0}},
        {"26.x.9", {26, 9, 0}},
        {"r27.0.0", {0, 0, 0}},
        {"+3.+4.5", {3, 4, 5}},
        {"1.2.3.4", {1, 2, 3}},
        {"4294967295.1", {4294967295u, 1, 0}},
        {"4294967296.1.2", {1, 2, 0}},
        {"1..2", {1, 2, 0}},
        {"+.-1.2", {2, 0, 0}},
        {"26.0.07", {26, 0, 7}},
        {" 26.0.7", {0, 7, 0}},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(parse_version(text), want) << text;
}

// A higher version wins whatever its build, and a lower one loses even with build 9999. For equal
// numbers the build decides only if the version texts match too: "26.0.07" parses to the same
// triple as "26.0.7", yet its build 600 is not offered over 559.
TEST(UpdateCheck, ComparesNumbersThenBuildOnlyForTheSameText) {
    struct Case {
        const char* version;
        uint32_t build;
        bool available;
    };
    const Case cases[] = {
        {"26.0.8", 1, true},      {"27", 0, true},        {"26.1", 0, true},       {"26.0.7", 560, true},
        {"26.0.7", 559, false},   {"26.0.7", 3, false},   {"26.0.6", 9999, false}, {"26.0.07", 600, false},
        {"r27.0.0", 9999, false}, {"25.9.9", 600, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(update_available(c.version, c.build, "26.0.7", 559), c.available) << c.version << " " << c.build;
}

namespace {

// The size 4567890123 does not fit in 32 bits, so it shows whether the file size passes through
// whole. The feed also holds keys that the reply leaves out, among them "notes_de", "beta" and
// "extra".
const char* kFeed = R"({
  "version": "26.1.0", "build": 600, "date": "2027-01-02",
  "notes": "Faster export", "notes_de": "Schnellerer Export",
  "platforms": {
    "windows-x86_64": {"url": "https://dl.example/win.exe", "size": 123},
    "linux-x86_64": {"url": "https://dl.example/vorlumen.tar.gz", "size": 4567890123, "beta": false}
  },
  "extra": [1, 2, 3]
})";

}  // namespace

TEST(UpdateCheck, ReplyCarriesTheLinuxEntryAndTheFeedsTexts) {
    auto m = parse_manifest(kFeed);
    ASSERT_TRUE(m) << m.error();
    // The whole text is compared, so the order of the keys and the absence of spaces are part of
    // what is checked. The running version 26.0.7 and build 559 stand in the expected text and
    // must change together with the program's own.
    EXPECT_EQ(update_result_json(*m),
              R"({"updateAvailable":true,"latestVersion":"26.1.0","latestBuild":600,"currentVersion":"26.0.7",)"
              R"("currentBuild":559,"downloadUrl":"https://dl.example/vorlumen.tar.gz","releaseNotes":"Faster export",)"
              R"("releaseDate":"2027-01-02","fileSize":4567890123})");

    // With no Linux entry the address and the size are both null. A missing date becomes an empty
    // text while missing notes become null. The same version with the same build is no update.
    auto bare = parse_manifest(
        R"({"version":"26.0.7","build":559,"platforms":{"windows-x86_64":{"url":"https://x/y","size":1}}})");
    ASSERT_TRUE(bare) << bare.error();
    EXPECT_EQ(update_result_json(*bare),
              R"({"updateAvailable":false,"latestVersion":"26.0.7","latestBuild":559,"currentVersion":"26.0.7",)"
              R"("currentBuild":559,"downloadUrl":null,"releaseNotes":null,"releaseDate":"","fileSize":null})");

    // A download that is not https is not offered; notes of null are none.
    auto plain = parse_manifest(
        R"({"version":"27","build":1,"notes":null,"platforms":{"linux-x86_64":{"url":"http://x/y","size":1}}})");
    // The version comparison does not depend on the download: 27 is still reported as available.
    // The size goes with the refused address, so it is null although the feed says 1.
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(update_result_json(*plain),
              R"({"updateAvailable":true,"latestVersion":"27","latestBuild":1,"currentVersion":"26.0.7",)"
              R"("currentBuild":559,"downloadUrl":null,"releaseNotes":null,"releaseDate":"","fileSize":null})");
    // The key is compared exactly.
    auto upper =
        parse_manifest(R"({"version":"27","build":1,"platforms":{"Linux-x86_64":{"url":"https://x","size":1}}})");
    ASSERT_TRUE(upper);
    EXPECT_NE(update_result_json(*upper).find("\"downloadUrl\":null"), std::string::npos);
}

// One bad part refuses the whole manifest. That includes an entry for the platform "x", which is
// checked although it is not the Linux one. The build must be an integer from 0 to 4294967295, so
// -1, 4294967296 and 559.0 all fail.
TEST(UpdateCheck, FeedsThatAreNotAValidManifestAreRefused) {
    const char* bad[] = {
        R"({"build":1,"platforms":{}})",                    // no version
        R"({"version":"1","platforms":{}})",                // no build
        R"({"version":"1","build":1})",                     // no platforms
        R"({"version":"1","build":"559","platforms":{}})",  // build as text
        R"({"version":"1","build":559.0,"platforms":{}})",  // build as float
        R"({"version":"1","build":-1,"platforms":{}})",
        R"({"version":"1","build":4294967296,"platforms":{}})",
        R"({"version":"1","build":1,"date":null,"platforms":{}})",  // the date is text, never null
        R"({"version":1,"build":1,"platforms":{}})",
        R"({"version":"1","build":1,"notes":5,"platforms":{}})",
        R"({"version":"1","build":1,"notes_de":true,"platforms":{}})",
        R"({"version":"1","build":1,"platforms":[]})",
        R"({"version":"1","build":1,"platforms":{"x":{"size":1}}})",   // entry without url
        R"({"version":"1","build":1,"platforms":{"x":{"url":"u"}}})",  // entry without size
        R"({"version":"1","build":1,"platforms":{"x":{"url":"u","size":1,"beta":"no"}}})",
        R"({"version":"1","version":"2","build":1,"platforms":{}})",  // a key given twice
        R"({"version":"1","build":1,"platforms":{"x":{"url":"u","url":"v","size":1}}})",
        R"({"version":"1","build":1,"platforms":{}} x)",  // trailing text
        "<html><body>404 Not Found</body></html>",
        "",
        "[]",
    };
    for (const char* body : bad) {
        auto m = parse_manifest(body);
        EXPECT_FALSE(m) << body;
    }
    // The loop checks only that each body is refused. These two lines also fix the exact wording
    // for a missing and for a repeated field.
    EXPECT_EQ(parse_manifest(R"({"build":1,"platforms":{}})").error(), "missing field `version`");
    EXPECT_EQ(parse_manifest(R"({"version":"1","version":"2","build":1,"platforms":{}})").error(),
              "duplicate field `version`");
    // Trailing white space and unknown keys given twice are fine.
    EXPECT_TRUE(parse_manifest("{\"version\":\"1\",\"build\":1,\"x\":1,\"x\":2,\"platforms\":{}}\n \t"));
}

// A small https server on loopback with a certificate made for the test.
namespace {

// A self-signed certificate with its key, valid for the loopback address. The key stays in memory
// for the server, and only the certificate goes to the file the client reads. The destructor frees
// both handles and deletes the file, so the struct is passed by reference and has to outlive any
// request that uses its path.
struct TestCert {
    std::string cert_path, key_pem, cert_pem;
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    TestCert() {
        key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
        cert = X509_new();
        // X.509 counts versions from zero, so 2 means version 3, the one that may carry the
        // extensions added below.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Validity starts a minute in the past, so a small step of the clock cannot make the
        // certificate not yet valid. It ends an hour from now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name, so the client can take this one certificate as its
        // own root.
        X509_set_issuer_name(cert, name);
        X509V3_CTX v3;
        X509V3_set_ctx_nodb(&v3);
        X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
        // The server's URL names an IP address, which is matched against the IP entries of the
        // subject alternative name. CA:TRUE lets the certificate act as the authority that signed
        // it.
        for (auto [nid, value] :
             {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &v3, nid, value);
            // X509_add_ext stores a copy, so the extension made here still has to be freed.
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        // The signature covers the fields and extensions set above, so signing comes last.
        X509_sign(cert, key, EVP_sha256());
        // mkstemp writes the chosen name into this array. It must therefore be writable, and the
        // path can be read only after the call.
        char tmpl[] = "/tmp/vrl-update-cert-XXXXXX";
        const int fd = mkstemp(tmpl);
        cert_path = tmpl;
        FILE* f = fdopen(fd, "w");
        PEM_write_X509(f, cert);
        // Closing flushes the certificate to disk before a client opens the path, and it closes
        // the descriptor from mkstemp as well.
        fclose(f);
    }
    ~TestCert() {
        std::remove(cert_path.c_str());
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// Answer sends the response and closes. NeverAnswer accepts the connection but never begins the
// TLS handshake. StallAfterHeaders sends its text and then holds the connection open.
enum class Behaviour { Answer, NeverAnswer, StallAfterHeaders };

// An https server for a single connection. The constructor returns once the port is listening,
// serve() handles one client on the thread, and the destructor ends that thread, so each request
// in a test needs a server of its own.
class TlsServer {
public:
    TlsServer(const TestCert& cert, Behaviour behaviour, std::string response)
        : behaviour_(behaviour), response_(std::move(response)) {
        // A client that gives up mid-answer must not end the test process.
        std::signal(SIGPIPE, SIG_IGN);
        ctx_ = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate(ctx_, cert.cert);
        SSL_CTX_use_PrivateKey(ctx_, cert.key);
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The port is still 0 here, so the system picks a free one, and getsockname reads back
        // which it was. Tests that run side by side do not compete for a fixed number.
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Once listen returns, a client can connect even before the thread reaches accept, because
        // the connection waits in the queue.
        listen(fd_, 4);
        // The thread starts last because serve() uses the socket and the TLS context set up above.
        thread_ = std::thread([this] { serve(); });
    }
    ~TlsServer() {
        // The flag ends a wait in serve(), and the shutdown wakes an accept that no client ever
        // reached. The context is freed only after the join, since the thread may use it until
        // then.
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
        SSL_CTX_free(ctx_);
    }
    std::string url(const std::string& path = "/version.json") const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Holds a connection open for at most 100 * 30 ms, three seconds, and looks at the flag every
    // 30 ms so that the destructor does not have to wait long.
    void wait_for_stop() {
        for (int i = 0; i < 100 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    void serve() {
        const int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        // Limits each read to three seconds, so a client that goes silent cannot block the join in
        // the destructor for good.
        timeval tv{3, 0};
        setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        if (behaviour_ == Behaviour::NeverAnswer) {
            wait_for_stop();
            close(c);
            return;
        }
        SSL* ssl = SSL_new(ctx_);
        SSL_set_fd(ssl, c);
        // The handshake fails when the client rejects the certificate. Then nothing is read or
        // sent, and only the cleanup below runs.
        if (SSL_accept(ssl) == 1) {
            std::string request;
            char buf[1024];
            // An empty line ends the request's headers. The pieces are collected first because
            // that mark may be split between two reads.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int n = SSL_read(ssl, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            SSL_write(ssl, response_.data(), static_cast<int>(response_.size()));
            // The connection stays open, so the client goes on waiting for the rest of the length
            // the headers promised.
            if (behaviour_ == Behaviour::StallAfterHeaders) wait_for_stop();
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        close(c);
    }

    Behaviour behaviour_;
    std::string response_;
    SSL_CTX* ctx_ = nullptr;
    int fd_ = -1;
    int port_ = 0;
    // Written by the test's thread and read by the server's, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

std::string http_response(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// With a start position of 0, rfind can match only at the beginning and does not search the rest
// of the text.
bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

TEST(UpdateCheckLoopback, FetchesAndParsesTheFeedOverHttps) {
    TestCert cert;
    TlsServer server(cert, Behaviour::Answer, http_response("200 OK", kFeed));
    // In order: the address, two time limits, the largest body in bytes (here 1 MiB) and the file
    // with the certificate to accept.
    FetchOptions o{server.url(), 2000, 5000, 1 << 20, cert.cert_path};
    auto r = check_for_updates(o);
    ASSERT_TRUE(r) << r.error();
    EXPECT_NE(r->find("\"downloadUrl\":\"https://dl.example/vorlumen.tar.gz\""), std::string::npos) << *r;
    EXPECT_NE(r->find("\"updateAvailable\":true"), std::string::npos);
}

TEST(UpdateCheckLoopback, AnErrorPageIsAParseErrorWhateverItsStatus) {
    TestCert cert;
    // The 404 by itself does not decide the outcome. A response arrived, and its HTML body is not
    // a manifest, so this counts as a parse error.
    TlsServer server(cert, Behaviour::Answer, http_response("404 Not Found", "<html><body>Not found</body></html>"));
    auto r = check_for_updates({server.url(), 2000, 5000, 1 << 20, cert.cert_path});
    ASSERT_FALSE(r);
    EXPECT_TRUE(starts_with(r.error(), "Parse error: ")) << r.error();
}

TEST(UpdateCheckLoopback, ARedirectThatLeadsNowhereIsANetworkError) {
    // The redirect's headers are not the answer: the request fails on its way to the feed.
    TestCert cert;
    TlsServer server(cert, Behaviour::Answer,
                     "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:9/version.json\r\nContent-Length: 0\r\n"
                     "Connection: close\r\n\r\n");
    auto r = check_for_updates({server.url(), 2000, 5000, 1 << 20, cert.cert_path});
    ASSERT_FALSE(r);
    EXPECT_TRUE(starts_with(r.error(), "Network error: ")) << r.error();
}

TEST(UpdateCheckLoopback, ABodyOverTheCapIsRefused) {
    TestCert cert;
    // Leading spaces are legal in JSON, so without the cap this body would be a valid feed. The
    // 5000 spaces alone already exceed the 4096 bytes allowed.
    TlsServer server(cert, Behaviour::Answer, http_response("200 OK", std::string(5000, ' ') + kFeed));
    auto r = check_for_updates({server.url(), 2000, 5000, 4096, cert.cert_path});
    ASSERT_FALSE(r);
    EXPECT_TRUE(starts_with(r.error(), "Parse error: ")) << r.error();
}

TEST(UpdateCheckLoopback, TimeLimitsBeforeAndDuringTheResponse) {
    TestCert cert;
    {
        // Accepts the connection and says nothing: no response within the total limit.
        TlsServer server(cert, Behaviour::NeverAnswer, "");
        const auto t0 = std::chrono::steady_clock::now();
        auto r = check_for_updates({server.url(), 400, 700, 1 << 20, cert.cert_path});
        ASSERT_FALSE(r);
        EXPECT_TRUE(starts_with(r.error(), "Network error: ")) << r.error();
        // The server keeps the connection for about three seconds. A client that waited for it to
        // hang up, instead of obeying its own limit, would miss this bound.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    }
    {
        // The headers arrive, the body never ends: the limit passes while reading it.
        TlsServer server(cert, Behaviour::StallAfterHeaders,
                         "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n{\"version\":");
        // The limits are the same as above, but here the headers had arrived, so running out of
        // time is reported as a parse error.
        auto r = check_for_updates({server.url(), 400, 700, 1 << 20, cert.cert_path});
        ASSERT_FALSE(r);
        EXPECT_TRUE(starts_with(r.error(), "Parse error: ")) << r.error();
    }
}

TEST(UpdateCheckLoopback, OnlyTrustedHttpsIsFetched) {
    TestCert cert;
    {
        // A certificate the client does not trust.
        TlsServer server(cert, Behaviour::Answer, http_response("200 OK", kFeed));
        // The new file stays empty. It holds no certificate that could vouch for the server's, so
        // the handshake fails although the feed itself is good.
        char empty_ca[] = "/tmp/vrl-empty-ca-XXXXXX";
        close(mkstemp(empty_ca));
        auto r = check_for_updates({server.url(), 2000, 3000, 1 << 20, empty_ca});
        std::remove(empty_ca);
        ASSERT_FALSE(r);
        EXPECT_TRUE(starts_with(r.error(), "Network error: ")) << r.error();
    }
    // No server is started for these. Each must fail with the prefix of a network error, not with
    // a kind of its own.
    for (const char* url : {"http://127.0.0.1:9/version.json", "ftp://127.0.0.1/version.json", "not a url"}) {
        auto r = check_for_updates({url, 500, 1000, 1 << 20, ""});
        ASSERT_FALSE(r) << url;
        EXPECT_TRUE(starts_with(r.error(), "Network error: ")) << url << ": " << r.error();
    }
    // Nothing listens there.
    auto r = check_for_updates({"https://127.0.0.1:9/version.json", 500, 1000, 1 << 20, ""});
    ASSERT_FALSE(r);
    EXPECT_TRUE(starts_with(r.error(), "Network error: ")) << r.error();
}

// Tests run a local feed with a certificate of their own through VRL_UPDATE_CA_FILE; it widens
// whom https trusts and nothing else.
TEST(UpdateCheckLoopback, EnvironmentCertificateIsTrustedAndHttpStaysRefused) {
    TestCert cert;
    setenv("VRL_UPDATE_CA_FILE", cert.cert_path.c_str(), 1);
    {
        TlsServer server(cert, Behaviour::Answer, http_response("200 OK", kFeed));
        // The certificate option is empty, so trust in this server can come only from the
        // environment variable.
        auto r = check_for_updates({server.url(), 2000, 5000, 1 << 20, ""});
        // EXPECT and not ASSERT, so that a failure here still reaches the unsetenv below.
        EXPECT_TRUE(r) << r.error();
    }
    auto plain = check_for_updates({"http://127.0.0.1:9/version.json", 500, 1000, 1 << 20, ""});
    // Removed before the next ASSERT, which could leave the test early and pass the variable on to
    // tests that run later in this process.
    unsetenv("VRL_UPDATE_CA_FILE");
    ASSERT_FALSE(plain);
    EXPECT_TRUE(starts_with(plain.error(), "Network error: ")) << plain.error();
}
