#include "image/heic_convert.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "image/byte_order.hpp"
#include "image/heif_decode.hpp"
#include "model/path_text.hpp"
#include "image/convert.hpp"
#include "image/encode.hpp"
#include "model/atomic_file.hpp"
#include "model/file_read.hpp"
#include "model/utf8.hpp"

namespace vrl::image {

const char* const kHeicUnreadableText =
    "HEIC-Datei konnte nicht gelesen werden. Bitte installieren Sie die HEIF-Unterstützung "
    "(Debian-Pakete 'libheif1' und 'libde265-0') und versuchen Sie es erneut.";

namespace {

namespace fs = std::filesystem;

std::string read_failed(const std::string& why) { return fmt::format("Failed to read image: {}", why); }
std::string dir_failed(const std::string& why) {
    return read_failed(fmt::format("Failed to create temp dir: {}", why));
}

// The folder lies in a temporary folder other users can write to: it must be ours, a real
// directory, and closed to others, or a planted link or folder could redirect our writes.
model::Status ensure_conversion_dir(const std::string& dir) {
    std::error_code ec;
    const fs::path parent = fs::path(dir).parent_path();
    if (!parent.empty() && !fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) return model::err(dir_failed(ec.message()));
    }
    if (::mkdir(dir.c_str(), 0700) == 0) return model::ok_status();
    if (errno != EEXIST) return model::err(dir_failed(std::strerror(errno)));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return model::err(dir_failed(std::strerror(errno)));
    if (S_ISLNK(st.st_mode)) return model::err(dir_failed(fmt::format("{} is a symbolic link", dir)));
    if (!S_ISDIR(st.st_mode)) return model::err(dir_failed(fmt::format("{} is not a directory", dir)));
    if (st.st_uid != ::geteuid()) return model::err(dir_failed(fmt::format("{} belongs to another user", dir)));
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0) return model::err(dir_failed(std::strerror(errno)));
    return model::ok_status();
}

uint64_t fnv1a64(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// The stem as it may stand in a file name: valid UTF-8, cut short enough for the name limit.
std::string usable_stem(const std::string& source) {
    auto stem = model::path_stem(source);
    if (!stem || stem->empty() || !model::is_valid_utf8(*stem)) return "heic_converted";
    constexpr size_t kMaxStem = 160;
    if (stem->size() > kMaxStem) {
        size_t cut = kMaxStem;
        while (cut > 0 && (static_cast<unsigned char>((*stem)[cut]) & 0xC0) == 0x80) --cut;
        stem->resize(cut);
    }
    return *stem;
}

// One lock per converted file: the page asks for information, thumbnail and preview of a new
// HEIC at once, and the later requests should wait for the first conversion and reuse it.
std::shared_ptr<std::mutex> lock_for(const std::string& key) {
    static std::mutex guard;
    static std::map<std::string, std::shared_ptr<std::mutex>> locks;
    std::lock_guard<std::mutex> g(guard);
    auto& m = locks[key];
    if (!m) m = std::make_shared<std::mutex>();
    return m;
}

bool is_newer_or_equal(const std::string& converted, const std::string& source) {
    struct stat c {
    }, s{};
    if (::stat(converted.c_str(), &c) != 0 || ::stat(source.c_str(), &s) != 0) return false;
    if (c.st_mtim.tv_sec != s.st_mtim.tv_sec) return c.st_mtim.tv_sec > s.st_mtim.tv_sec;
    return c.st_mtim.tv_nsec >= s.st_mtim.tv_nsec;
}

// The decode already applied the HEIF rotation and mirror; an EXIF orientation carried along
// would turn the pixels a second time in any viewer that honours it.
void reset_orientation(std::vector<uint8_t>& exif) {
    if (exif.size() < 8) return;
    const bool be = exif[0] == 'M';
    auto u16 = [&](size_t at) -> uint32_t { return be ? be16(&exif[at]) : le16(&exif[at]); };
    auto u32 = [&](size_t at) -> uint64_t { return be ? be32(&exif[at]) : le32(&exif[at]); };
    const uint64_t ifd = u32(4);
    if (ifd + 2 > exif.size()) return;
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = ifd + 2 + uint64_t(i) * 12;
        if (e + 12 > exif.size()) return;
        if (u16(e) == 0x0112 && u16(e + 2) == 3) {
            exif[e + 8] = be ? 0 : 1;
            exif[e + 9] = be ? 1 : 0;
            return;
        }
    }
}

// Puts the EXIF block into an APP1 segment after the JFIF header (or right after SOI).
std::vector<uint8_t> with_exif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& exif) {
    constexpr size_t kMaxPayload = 65535 - 2 - 6;
    if (exif.empty() || exif.size() > kMaxPayload || jpeg.size() < 4) return jpeg;
    size_t at = 2;
    if (jpeg[2] == 0xFF && jpeg[3] == 0xE0 && jpeg.size() >= 6) at = 4 + ((size_t(jpeg[4]) << 8) | jpeg[5]);
    if (at > jpeg.size()) at = 2;
    const size_t len = 2 + 6 + exif.size();
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + len + 2);
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(at));
    const uint8_t head[10] = {0xFF, 0xE1, uint8_t(len >> 8), uint8_t(len & 0xFF), 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), head, head + 10);
    out.insert(out.end(), exif.begin(), exif.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(at), jpeg.end());
    return out;
}

}  // namespace

std::string heic_conversion_dir() {
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) tmp = "/tmp";
    return (tmp / "vorlumen_heic").string();
}

std::string heic_converted_path(const std::string& source) {
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::path(source), ec);
    if (ec) abs = fs::absolute(fs::path(source), ec).lexically_normal();
    const std::string key = abs.empty() ? source : abs.string();
    return (fs::path(heic_conversion_dir()) / fmt::format("{}-{:016x}.jpg", usable_stem(source), fnv1a64(key)))
        .string();
}

bool is_heic_path(const std::string& path) {
    const auto ext = model::path_extension(path);
    if (!ext || !model::is_valid_utf8(*ext)) return false;
    const std::string lower = model::unicode_lower(*ext);
    return lower == "heic" || lower == "heif";
}

model::Result<std::string> convert_heic_to_jpeg(const std::string& source) {
    // Cut at the NUL, the name would find another file's conversion: it names no file at all.
    if (model::names_no_file(source)) return model::err(read_failed(kHeicUnreadableText));
    const std::string dir = heic_conversion_dir();
    if (auto made = ensure_conversion_dir(dir); !made) return std::move(made).take_error();
    const std::string target = heic_converted_path(source);

    const auto lock = lock_for(target);
    std::lock_guard<std::mutex> hold(*lock);
    if (is_newer_or_equal(target, source)) return target;

    // Decode, convert and encode in a scope of their own, so the pixels are freed before writing.
    model::Result<std::vector<uint8_t>> jpeg = [&]() -> model::Result<std::vector<uint8_t>> {
        auto decoded = decode_heif_primary(source);
        if (!decoded) return std::move(decoded).take_error();
        return encode_jpeg(to_rgb(std::move(*decoded)), 95);
    }();
    if (!jpeg) return model::err(read_failed(kHeicUnreadableText));
    std::vector<uint8_t> exif = heif_exif_block(source);
    reset_orientation(exif);
    const std::vector<uint8_t> bytes = with_exif(*jpeg, exif);
    if (!model::write_file_atomic(target, std::span<const uint8_t>(bytes)))
        return model::err(read_failed(kHeicUnreadableText));
    return target;
}

model::Result<std::string> resolve_heic_path(const std::string& path) {
    if (is_heic_path(path)) return convert_heic_to_jpeg(path);
    return path;
}

}  // namespace vrl::image
