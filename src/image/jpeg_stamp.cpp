/*
 * Edits the segment list at the front of a finished JPEG. embed_icc_in_jpeg builds a new buffer
 * with the profile cut into numbered pieces behind the first two bytes, while set_jpeg_dpi
 * overwrites five bytes in the caller's buffer. The latter walks from segment to segment, so it
 * also finds a JFIF header that has profile segments in front of it.
 */
#include "image/jpeg_stamp.hpp"

#include <algorithm>
#include <cstring>

#include "image/byte_order.hpp"

namespace vrl::image {
namespace {

// Profile bytes one APP2 segment can carry after its length, tag and piece numbers.
constexpr size_t kMaxSegmentData = 65535 - 16;

}  // namespace

std::vector<uint8_t> embed_icc_in_jpeg(std::span<const uint8_t> jpeg, std::span<const uint8_t> profile) {
    // Rounds up: 65520 profile bytes give two pieces, of 65519 and 1. An empty profile gives 0 and
    // the input comes back unchanged.
    const size_t k = (profile.size() + kMaxSegmentData - 1) / kMaxSegmentData;
    if (k == 0 || k > 255 || jpeg.size() < 2) return std::vector<uint8_t>(jpeg.begin(), jpeg.end());
    std::vector<uint8_t> out;
    // 18 bytes of overhead per piece: marker 2, length 2, tag 12, piece numbers 2.
    out.reserve(jpeg.size() + profile.size() + k * 18);
    out.insert(out.end(), jpeg.begin(), jpeg.begin() + 2);
    for (size_t j = 0; j < k; ++j) {
        const size_t off = j * kMaxSegmentData;
        const size_t n = std::min(kMaxSegmentData, profile.size() - off);
        // The length field counts itself, the tag and the numbers but not the marker, so a full
        // piece comes to exactly 65535.
        const size_t len = n + 16;
        const uint8_t head[4] = {0xFF, 0xE2, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
        out.insert(out.end(), head, head + 4);
        static const char kTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
        out.insert(out.end(), kTag, kTag + 12);
        // Pieces count from 1, and each one also carries the total.
        out.push_back(static_cast<uint8_t>(j + 1));
        out.push_back(static_cast<uint8_t>(k));
        out.insert(out.end(), profile.begin() + off, profile.begin() + off + n);
    }
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

void set_jpeg_dpi(std::span<uint8_t> b, uint16_t dpi) {
    if (b.size() < 20 || b[0] != 0xFF || b[1] != 0xD8) return;
    size_t p = 2;
    while (p + 4 <= b.size() && b[p] == 0xFF) {
        const uint8_t m = b[p + 1];
        const uint32_t len = be16(&b[p + 2]);
        const size_t end = p + 2 + len;
        // A length of 16 or more puts the segment's end at p + 18 or later, so the writes up to p
        // + 15 stay inside it.
        if (m == 0xE0 && len >= 16 && end <= b.size() && std::memcmp(&b[p + 4], "JFIF\0", 5) == 0) {
            // Unit 1 means dots per inch; the densities follow high byte first, so 300 is stored
            // as 01 2C.
            b[p + 11] = 1;
            b[p + 12] = static_cast<uint8_t>(dpi >> 8);
            b[p + 13] = static_cast<uint8_t>(dpi);
            b[p + 14] = static_cast<uint8_t>(dpi >> 8);
            b[p + 15] = static_cast<uint8_t>(dpi);
            return;
        }
        if (m == 0xD9 || m == 0xDA) return;
        if (end + 4 < b.size()) p = end;
        else return;
    }
}

}  // namespace vrl::image
