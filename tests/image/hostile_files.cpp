/*
 * Builds small image files whose headers state the size the caller asks for while the pixel data
 * stays tiny, for testing how decoders treat such claims. PNG, TIFF and WebP are put together byte
 * by byte with the put_ helpers, while JPEG and HEIC start from a really encoded small picture
 * whose size fields are then overwritten. Everything outside the size and the pixel data is kept
 * well formed enough for a reader to reach the size. The JPEG and HEIC builders throw if the seed
 * has no size field to patch.
 */
#include "image/hostile_files.hpp"

#include <turbojpeg.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

#include "image/test_files.hpp"

namespace vrl::test {
namespace {

void put_be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_le16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_le32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The length counts the data alone, but the CRC covers type and data, so those two are joined
// first. type must have at least four characters.
void png_chunk(Bytes& out, const char* type, const Bytes& data) {
    put_be32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put_be32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

}  // namespace

Bytes hostile_png(uint32_t width, uint32_t height) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes ihdr;
    put_be32(ihdr, width);
    put_be32(ihdr, height);
    // Eight bits per sample, colour type 2 (RGB), then the standard compression and filter methods
    // and no interlacing.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
    png_chunk(out, "IHDR", ihdr);
    // Twelve bytes of deflate data: a zlib stream of a few zero bytes.
    png_chunk(out, "IDAT", {0x78, 0x9c, 0x63, 0x60, 0x80, 0x01, 0x00, 0x00, 0x10, 0x00, 0x01, 0x00});
    png_chunk(out, "IEND", {});
    return out;
}

Bytes hostile_tiff(uint32_t width, uint32_t height, uint16_t compression, uint16_t spp, uint16_t photometric,
                   bool tiled) {
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    constexpr uint16_t kShort = 3, kLong = 4;
    // An entry has four bytes for its value, room for two SHORTs. With three or more samples the
    // bit depths go after the directory and the entry holds their offset.
    const bool bps_inline = spp <= 2;
    // TIFF wants entries in ascending tag order, so the pushes below must keep it.
    std::vector<Entry> e = {
        {256, kLong, 1, width},
        {257, kLong, 1, height},
        {258, kShort, spp, bps_inline ? 8u | (spp == 2 ? 8u << 16 : 0u) : 0u},  // offset patched below
        {259, kShort, 1, compression},
        {262, kShort, 1, photometric},
    };
    if (!tiled) e.push_back({273, kLong, 1, 0});  // strip offset patched below
    e.push_back({277, kShort, 1, spp});
    if (!tiled) {
        // One strip covers all rows, so 16 bytes of data are declared for the whole image.
        e.push_back({278, kLong, 1, height});
        e.push_back({279, kLong, 1, 16});
    } else {
        // Tile sides must be multiples of 16, so they are rounded up and one tile spans the image:
        // a width of 33 gives 48.
        e.push_back({322, kLong, 1, (width + 15) / 16 * 16});
        e.push_back({323, kLong, 1, (height + 15) / 16 * 16});
        e.push_back({324, kLong, 1, 0});
        e.push_back({325, kLong, 1, 16});
    }
    const uint32_t ifd = 8;
    // Header, entry count, 12 bytes per entry and the link to the next directory. A stripped file
    // has 9 entries, so this is 8 + 2 + 108 + 4 = 122; with three samples the bit depths sit at
    // 122 and the pixel data at 128.
    const uint32_t after = ifd + 2 + 12 * static_cast<uint32_t>(e.size()) + 4;
    const uint32_t bps_at = after, data_at = after + 2 * spp;
    for (Entry& x : e) {
        if (x.tag == 258 && !bps_inline) x.value = bps_at;
        if (x.tag == 273 || x.tag == 324) x.value = data_at;
    }
    Bytes out = {'I', 'I', 42, 0};
    put_le32(out, ifd);
    put_le16(out, static_cast<uint16_t>(e.size()));
    for (const Entry& x : e) {
        put_le16(out, x.tag);
        put_le16(out, x.type);
        put_le32(out, x.count);
        // A single SHORT fills the first two bytes of the value field and the rest is padding.
        if (x.type == kShort && x.count == 1) {
            put_le16(out, static_cast<uint16_t>(x.value));
            put_le16(out, 0);
        } else {
            put_le32(out, x.value);
        }
    }
    put_le32(out, 0);
    for (uint16_t i = 0; i < spp && !bps_inline; ++i) put_le16(out, 8);
    for (int i = 0; i < 16; ++i) out.push_back(static_cast<uint8_t>(0x5a ^ i));
    return out;
}

Bytes hostile_webp(uint32_t width, uint32_t height, bool lossless) {
    Bytes chunk;
    if (lossless) {
        chunk.push_back(0x2f);
        // The lossless header stores each side minus one in 14 bits, so 16384 is the largest side
        // it can state.
        const uint32_t bits = ((width - 1) & 0x3fff) | (((height - 1) & 0x3fff) << 14);  // no alpha, version 0
        put_le32(chunk, bits);
    } else {
        // Key frame, version 0, shown, first partition of 10 bytes; start code; 14-bit sides.
        const uint32_t tag = 0u | (0u << 1) | (1u << 4) | (10u << 5);
        chunk.insert(chunk.end(), {uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), 0x9d, 0x01, 0x2a});
        // The lossy header stores the side itself, so the limit is 16383; the two bits above it
        // are a scaling hint, left at zero.
        put_le16(chunk, static_cast<uint16_t>(width & 0x3fff));
        put_le16(chunk, static_cast<uint16_t>(height & 0x3fff));
    }
    for (int i = 0; i < 14; ++i) chunk.push_back(static_cast<uint8_t>(0xa5 ^ (i * 37)));
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own first 8 bytes: 4 for WEBP, 8 for the chunk header, then the
    // chunk. A lossy file has a chunk of 24 bytes, so 36 is written.
    put_le32(out, static_cast<uint32_t>(4 + 8 + chunk.size()));
    out.insert(out.end(), {'W', 'E', 'B', 'P', 'V', 'P', '8', static_cast<uint8_t>(lossless ? 'L' : ' ')});
    put_le32(out, static_cast<uint32_t>(chunk.size()));
    out.insert(out.end(), chunk.begin(), chunk.end());
    return out;
}

Bytes hostile_jpeg(uint16_t width, uint16_t height, bool progressive) {
    const image::RgbImage src = photo_like(32, 32);
    tjhandle tj = tjInitCompress();
    unsigned char* buf = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(tj, src.pixels.data(), 32, 96, 32, TJPF_RGB, &buf, &size, TJSAMP_420, 80,
                               progressive ? TJFLAG_PROGRESSIVE : 0);
    // On failure the vector stays empty, so the buffer and handle are released before the throw
    // below.
    Bytes b(buf, buf + (rc == 0 ? size : 0));
    tjFree(buf);
    tjDestroy(tj);
    if (b.empty()) throw std::runtime_error("TurboJPEG could not make the seed JPEG");
    const uint8_t sof = progressive ? 0xC2 : 0xC0;
    // Starts after the two-byte start marker; the bound keeps p + 8 inside the file. After the
    // marker come two bytes of length and one of precision, then height before width, high byte
    // first. The compressed data still holds 32 x 32 pixels.
    for (size_t p = 2; p + 9 < b.size(); ++p)
        if (b[p] == 0xFF && b[p + 1] == sof) {
            b[p + 5] = static_cast<uint8_t>(height >> 8);
            b[p + 6] = static_cast<uint8_t>(height);
            b[p + 7] = static_cast<uint8_t>(width >> 8);
            b[p + 8] = static_cast<uint8_t>(width);
            return b;
        }
    throw std::runtime_error("no frame header in the seed JPEG");
}

// The scratch file is written and left at scratch_path with its true 64 x 64 size; only the
// returned bytes are patched.
Bytes hostile_heic(const std::string& scratch_path, uint32_t width, uint32_t height) {
    write_heic(scratch_path, 64, 64);
    Bytes b = read_bytes(scratch_path);
    bool patched = false;
    // Goes on after a match, so every ispe box gets the new size. The 16 bytes are the type,
    // version and flags, width and height, four each.
    for (size_t p = 0; p + 16 <= b.size(); ++p)
        if (std::memcmp(b.data() + p, "ispe", 4) == 0) {
            Bytes size;
            put_be32(size, width);
            put_be32(size, height);
            std::memcpy(b.data() + p + 8, size.data(), 8);  // after version and flags
            patched = true;
        }
    if (!patched) throw std::runtime_error("no ispe box in the seed HEIC");
    return b;
}

}  // namespace vrl::test
