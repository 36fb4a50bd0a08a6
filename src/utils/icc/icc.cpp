/*
 * Pulls the embedded colour profile out of a JPEG, PNG or TIFF and remembers the answer per path.
 * source_icc_profile asks the cache first; on a miss extract_icc_profile chooses the reader by
 * extension, and the result is filtered for RGB use before it is stored. Damaged containers count
 * as having no profile, not as an error. The mutex guards the map alone and is not held while a
 * file is read.
 */
#include "utils/icc/icc.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <tiffio.h>
#include <zlib.h>

#include "image/byte_order.hpp"
#include "image/decode.hpp"
#include "image/file_bytes.hpp"
#include "image/tiff_memory.hpp"
#include "model/file_read.hpp"

namespace vrl::utils {

namespace {

constexpr size_t kIccHeaderSize = 128;

using image::be16;
using image::be32;

// libtiff keeps ownership of the bytes behind data, so they are copied here while the handle is
// still open.
std::optional<IccProfile> profile_from_tiff(TIFF* tif) {
    uint32_t count = 0;
    void* data = nullptr;
    if (!tif || !TIFFGetField(tif, TIFFTAG_ICCPROFILE, &count, &data) || !data) return std::nullopt;
    if (count < kIccHeaderSize) return std::nullopt;
    const auto* p = static_cast<const uint8_t*>(data);
    return IccProfile(p, p + count);
}

struct CacheEntry {
    uint64_t mtime_ns;
    uint64_t size;
    std::optional<IccProfile> profile;
};

struct Cache {
    std::mutex lock;
    std::unordered_map<std::string, CacheEntry> map;
};

Cache& cache() {
    static Cache* c = new Cache();  // lives until the process ends
    return *c;
}

std::optional<IccProfile> for_rgb_output(std::optional<IccProfile> p) {
    if (p) {
        const std::string cs = icc_color_space(*p);
        if (cs == "GRAY" || cs == "CMYK") return std::nullopt;
    }
    return p;
}

}  // namespace

std::optional<IccProfile> icc_from_jpeg(std::span<const uint8_t> f) {
    if (f.size() < 7) return std::nullopt;
    struct Chunk {
        uint8_t seq;
        size_t begin, end;
    };
    std::vector<Chunk> chunks;
    size_t p = 2;
    for (;;) {
        if (p + 4 > f.size() || f[p] != 0xFF) break;
        const uint8_t m = f[p + 1];
        if (m == 0xD9 || m == 0xDA) break;
        const uint32_t len = be16(&f[p + 2]);
        if (len < 2) break;
        const size_t end = p + 2 + len;
        if (end > f.size()) break;
        const size_t payload = p + 4, plen = len - 2;
        // The payload holds 12 signature bytes with their closing zero, the sequence number, the
        // chunk count, then profile data. A segment at p = 2 with len 3160 has its payload at 6
        // and ends at 3164, so its data starts at 20 and is 3144 bytes long.
        if (m == 0xE2 && plen > 14 && std::memcmp(&f[payload], "ICC_PROFILE\0", 12) == 0)
            chunks.push_back({f[payload + 12], payload + 14, end});
        if (end + 4 < f.size()) p = end;
        else break;
    }
    if (chunks.empty()) return std::nullopt;
    // A profile too large for one segment is split; the pieces are joined by sequence number, and
    // equal numbers keep their file order.
    std::stable_sort(chunks.begin(), chunks.end(), [](const Chunk& a, const Chunk& b) { return a.seq < b.seq; });
    IccProfile out;
    for (const Chunk& c : chunks) out.insert(out.end(), f.begin() + c.begin, f.begin() + c.end);
    if (out.size() < kIccHeaderSize) return std::nullopt;
    return out;
}

std::optional<IccProfile> icc_from_png(std::span<const uint8_t> f) {
    static const uint8_t kSig[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (f.size() < 8 || std::memcmp(f.data(), kSig, 8) != 0 || f.size() < 21) return std::nullopt;
    size_t p = 8;
    for (;;) {
        if (p + 8 > f.size()) return std::nullopt;
        const uint64_t n = be32(&f[p]);
        const uint8_t* type = &f[p + 4];
        const uint64_t avail = f.size() - p - 8;
        // A chunk cut off by the end of the file is searched only in the bytes present, whatever
        // length it claims.
        const size_t a = static_cast<size_t>(std::min(n, avail));
        const uint8_t* data = &f[p + 8];
        if (std::memcmp(type, "iCCP", 4) == 0 && a >= 3) {
            const auto* zero = static_cast<const uint8_t*>(std::memchr(data, 0, a));
            if (zero) {
                const size_t i = static_cast<size_t>(zero - data);
                // After the name's zero at i comes one compression method byte, so the zlib stream
                // starts at i + 2: byte 5 for the name "icc".
                if (i + 2 < a) return inflate_zlib(std::span<const uint8_t>(data + i + 2, a - i - 2));
            }
        }
        // PNG places iCCP before the image data, so the walk can end at the first IDAT.
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return std::nullopt;
        // A chunk has 12 bytes besides its data (length, type, CRC): the 13-byte IHDR at 8 leads
        // to 33. With n in 64 bits, a claimed length near 4 GiB cannot wrap the sum.
        if (p + n + 24 < f.size()) p = static_cast<size_t>(p + n + 12);
        else return std::nullopt;
    }
}

std::optional<IccProfile> icc_from_tiff(std::span<const uint8_t> f) {
    image::detail::TiffMemory t(f.data(), f.size());
    return profile_from_tiff(t.tif());
}

std::optional<std::vector<uint8_t>> inflate_zlib(std::span<const uint8_t> in) {
    z_stream zs;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    std::vector<uint8_t> out;
    constexpr size_t kInChunk = 32 * 1024;
    uint8_t buf[64 * 1024];
    size_t pos = 0;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0 && pos < in.size()) {
            const size_t take = std::min(kInChunk, in.size() - pos);
            zs.next_in = const_cast<Bytef*>(in.data() + pos);
            zs.avail_in = static_cast<uInt>(take);
            pos += take;
        }
        zs.next_out = buf;
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        // Z_BUF_ERROR with all input used: the stream is cut short.
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        const size_t got = sizeof buf - zs.avail_out;
        if (out.size() + got > kMaxInflatedProfile) {
            // Replaces a Z_STREAM_END that may have come in this same step; left as it is, it
            // would pass the check after the loop and return a cut profile.
            rc = Z_MEM_ERROR;
            break;
        }
        out.insert(out.end(), buf, buf + got);
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string icc_color_space(std::span<const uint8_t> profile) {
    if (profile.size() < 20) return {};
    return std::string(reinterpret_cast<const char*>(profile.data() + 16), 4);
}

std::optional<IccProfile> extract_icc_profile(const std::string& path) {
    const std::string ext = image::file_extension(path);
    if (ext == "tif" || ext == "tiff") {
        // Only the header and first directory are read, not the whole (often large) file.
        return profile_from_tiff(image::detail::open_tiff_file(path).get());
    }
    const bool jpeg = ext == "jpg" || ext == "jpeg";
    if (!jpeg && ext != "png") return std::nullopt;
    auto bytes = image::read_file_bytes(path);
    if (!bytes) return std::nullopt;
    return jpeg ? icc_from_jpeg(*bytes) : icc_from_png(*bytes);
}

std::optional<IccProfile> source_icc_profile(const std::string& path) {
    if (model::names_no_file(path)) return std::nullopt;  // else the cache could answer for another file
    struct stat st {};
    // The stamp is taken before the read: a file changed meanwhile no longer matches it, and the
    // next call reads again.
    if (::stat(path.c_str(), &st) != 0) return for_rgb_output(extract_icc_profile(path));
    const uint64_t mtime =
        static_cast<uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<uint64_t>(st.st_mtim.tv_nsec);
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    Cache& c = cache();
    {
        std::lock_guard<std::mutex> g(c.lock);
        auto it = c.map.find(path);
        if (it != c.map.end() && it->second.mtime_ns == mtime && it->second.size == size) return it->second.profile;
    }
    // Read outside the lock; two threads may both read an uncached file, the later insert wins.
    std::optional<IccProfile> p = for_rgb_output(extract_icc_profile(path));
    {
        std::lock_guard<std::mutex> g(c.lock);
        // A missing profile is stored too, so an unchanged file without one is not opened again.
        c.map[path] = CacheEntry{mtime, size, p};
    }
    return p;
}

}  // namespace vrl::utils
