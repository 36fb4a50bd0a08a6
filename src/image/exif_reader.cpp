/*
 * Finds the EXIF block inside a container and turns its directories into an ExifData. from_source
 * picks a walker by the first bytes; the walker steps through segments or chunks until it meets
 * the block, then gives the Parser a WindowSource over it, while a TIFF goes to the Parser whole.
 * File bytes are reached through ByteSource::read_at, which checks the range, so an offset taken
 * from the file can simply be tried. Offsets inside a block count from its TIFF header, which is
 * why the window has to start exactly there.
 */
#include "image/exif_reader.hpp"

#include <algorithm>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "image/buffered_file.hpp"
#include "image/byte_order.hpp"

namespace vrl::image {
namespace detail {

// Where the bytes come from: a file read by seeks, memory, or a window of either.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t size() const = 0;
    // The sources below answer false for a range that leaves them, so callers handle a wrong
    // length or offset as a failed read.
    virtual bool read_at(uint64_t pos, void* dst, size_t n) = 0;
};

namespace {

class FileSource final : public ByteSource {
public:
    explicit FileSource(BufferedFile& f) : f_(f) {}
    uint64_t size() const override { return f_.size(); }
    bool read_at(uint64_t pos, void* dst, size_t n) override {
        // Comparing n with what is left, not pos + n with the size, avoids wrap-around: at size
        // 100, pos 96 and n 8, 8 > 4 refuses the read.
        if (pos > f_.size() || n > f_.size() - pos) return false;
        return f_.read_at(pos, dst, n);
    }

private:
    // Borrowed: the file must stay open for as long as this source is read.
    BufferedFile& f_;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read_at(uint64_t pos, void* dst, size_t n) override {
        if (pos > size_ || n > size_ - pos) return false;
        // memcpy must not be given a null pointer even for zero bytes, and data_ may be null when
        // the input is empty.
        if (n) std::memcpy(dst, data_ + pos, n);
        return true;
    }

private:
    // Not owned; the caller's memory must outlive the source.
    const uint8_t* data_;
    size_t size_;
};

// Maps position 0 to base_. The declared size may reach past the inner source; the inner read_at
// then refuses the read.
class WindowSource final : public ByteSource {
public:
    WindowSource(ByteSource& inner, uint64_t base, uint64_t size) : inner_(inner), base_(base), size_(size) {}
    uint64_t size() const override { return size_; }
    bool read_at(uint64_t pos, void* dst, size_t n) override {
        if (pos > size_ || n > size_ - pos) return false;
        return inner_.read_at(base_ + pos, dst, n);
    }

private:
    ByteSource& inner_;
    uint64_t base_;
    uint64_t size_;
};

// Bytes per element. 0 marks an unknown type, whose entry read_directory drops because its length
// cannot be worked out.
size_t type_size(uint16_t type) {
    switch (type) {
        case 1:
        case 2:
        case 6:
        case 7: return 1;
        case 3:
        case 8: return 2;
        case 4:
        case 9:
        case 11:
        case 13: return 4;
        case 5:
        case 10:
        case 12: return 8;
        default: return 0;
    }
}

// Needs four readable bytes at p. The number 42 is stored in the byte order the two letters
// announce.
inline bool is_tiff_header(const uint8_t* p) {
    return (p[0] == 'I' && p[1] == 'I' && p[2] == 42 && p[3] == 0) ||
           (p[0] == 'M' && p[1] == 'M' && p[2] == 0 && p[3] == 42);
}

// A directory value larger than this is not loaded (no tag we read comes near it); the total
// bounds what a hostile file can make us allocate through many entries sharing one region.
constexpr uint64_t kMaxValueBytes = 1u << 20;
constexpr uint64_t kMaxTotalBytes = 16u << 20;

}  // namespace

// Good for one parse() only, which moves data_ out at the end. loaded_ runs on across the
// directories, so they share one allocation budget.
class Parser {
public:
    explicit Parser(ByteSource& src) : src_(src) {}

    model::Result<ExifData> parse() {
        uint8_t h[8];
        if (src_.size() < 8 || !src_.read_at(0, h, 8) || !is_tiff_header(h))
            return model::err("invalid TIFF header in EXIF data");
        // Must be set before the first u16 or u32 call, as both choose the byte order by it.
        data_.big_endian_ = h[0] == 'M';
        const uint32_t ifd0 = u32(h + 4);
        auto next = read_directory(ifd0, data_.dirs_[0]);
        if (!data_.dirs_[0].present) return model::err("EXIF data has no readable primary directory");
        // A LONG or IFD with at least one element holds the four bytes u32 needs. The result of
        // the read is ignored, so a damaged EXIF directory still leaves the primary one usable.
        if (const ExifField* f = data_.field(ExifDirectory::Primary, ExifTag::ExifIfdPointer)) {
            if ((f->type == ExifType::Long || f->type == ExifType::Ifd) && f->count >= 1)
                read_directory(u32(f->value.data()), data_.dirs_[1]);
        }
        // Offset 0 ends the chain. Just this one link is followed, so directories that point back
        // at each other cannot cause a loop.
        if (next && *next != 0) read_directory(*next, data_.dirs_[2]);
        return std::move(data_);
    }

private:
    uint16_t u16(const uint8_t* p) const { return data_.big_endian_ ? be16(p) : le16(p); }
    uint32_t u32(const uint8_t* p) const { return data_.big_endian_ ? be32(p) : le32(p); }

    // Reads one directory; returns the offset of the next one when the directory was read.
    std::optional<uint32_t> read_directory(uint32_t offset, ExifData::Directory& dir) {
        uint8_t cb[2];
        if (!src_.read_at(offset, cb, 2)) return std::nullopt;
        const uint16_t count = u16(cb);
        // The count has 16 bits, so the table takes at most 65535 * 12 = 786420 bytes.
        std::vector<uint8_t> entries(static_cast<size_t>(count) * 12);
        if (count && !src_.read_at(uint64_t(offset) + 2, entries.data(), entries.size())) return std::nullopt;
        // Set as soon as the table is read: entries skipped below leave the directory present,
        // merely without those fields.
        dir.present = true;
        dir.fields.reserve(count);
        for (uint16_t i = 0; i < count; ++i) {
            const uint8_t* e = entries.data() + size_t(i) * 12;
            ExifField f;
            f.tag = u16(e);
            const uint16_t type = u16(e + 2);
            f.type = static_cast<ExifType>(type);
            f.count = u32(e + 4);
            const size_t ts = type_size(type);
            if (ts == 0) continue;
            // Computed in 64 bits, since a 32-bit count times 8 would wrap and slip under the
            // limits.
            const uint64_t total = uint64_t(ts) * f.count;
            // Up to four bytes stand in the entry itself; a longer value lies at the offset stored
            // there. One SHORT (2 bytes) is copied from e + 8, one RATIONAL (8 bytes) is fetched.
            if (total <= 4) {
                f.value.assign(e + 8, e + 8 + total);
            } else {
                if (total > kMaxValueBytes || loaded_ + total > kMaxTotalBytes) continue;
                f.value.resize(static_cast<size_t>(total));
                if (!src_.read_at(u32(e + 8), f.value.data(), f.value.size())) continue;
                // Counted only after a successful read, so failed entries use up none of the
                // budget.
                loaded_ += total;
            }
            dir.fields.push_back(std::move(f));
        }
        uint8_t nb[4];
        // A block ending right after its last entry still counts as read; 0 tells parse() that no
        // directory follows.
        if (!src_.read_at(uint64_t(offset) + 2 + entries.size(), nb, 4)) return 0u;
        return u32(nb);
    }

    ByteSource& src_;
    ExifData data_;
    uint64_t loaded_ = 0;
};

}  // namespace detail

using detail::ByteSource;

const ExifField* ExifData::field(ExifDirectory dir, uint16_t tag) const {
    for (const ExifField& f : dirs_[index(dir)].fields)
        if (f.tag == tag) return &f;
    return nullptr;
}

std::optional<uint32_t> ExifData::first_unsigned(ExifDirectory dir, uint16_t tag) const {
    const ExifField* f = field(dir, tag);
    if (!f || f->count == 0) return std::nullopt;
    // A non-zero count guarantees a whole element here, because read_directory stores count times
    // the type's size in bytes.
    const uint8_t* p = f->value.data();
    switch (f->type) {
        case ExifType::Byte: return p[0];
        case ExifType::Short: return big_endian_ ? be16(p) : le16(p);
        case ExifType::Long: return big_endian_ ? be32(p) : le32(p);
        default: return std::nullopt;
    }
}

std::optional<double> ExifData::first_rational(ExifDirectory dir, uint16_t tag) const {
    const ExifField* f = field(dir, tag);
    if (!f || f->type != ExifType::Rational || f->count == 0) return std::nullopt;
    const uint8_t* p = f->value.data();
    // The numerator comes first, the denominator four bytes on: 720000 and 10000 give 72.0.
    const uint32_t num = big_endian_ ? be32(p) : le32(p);
    const uint32_t den = big_endian_ ? be32(p + 4) : le32(p + 4);
    if (den == 0) return 0.0;  // an undefined ratio carries no resolution
    return static_cast<double>(num) / static_cast<double>(den);
}

namespace {

constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};

bool starts_with_exif_prefix(ByteSource& src, uint64_t pos, uint64_t len) {
    uint8_t p[6];
    return len >= 6 && src.read_at(pos, p, 6) && std::memcmp(p, kExifPrefix, 6) == 0;
}

model::Result<ExifData> parse_window(ByteSource& src, uint64_t pos, uint64_t len) {
    // Some writers put the JPEG-style "Exif\0\0" prefix in front of a PNG or WebP block too.
    if (starts_with_exif_prefix(src, pos, len)) {
        // The prefix must stay outside the window, or each offset in the block would be six bytes
        // off.
        pos += 6;
        len -= 6;
    }
    detail::WindowSource win(src, pos, len);
    return detail::Parser(win).parse();
}

// Walks the segments after SOI. An APP1 without the Exif prefix is passed over; the first one with
// it decides the result, even if parsing fails.
model::Result<ExifData> from_jpeg(ByteSource& src) {
    uint64_t pos = 2;
    while (true) {
        uint8_t m[2];
        if (!src.read_at(pos, m, 2) || m[0] != 0xFF) break;
        if (m[1] == 0xFF) {
            pos += 1;
            continue;
        }                                         // fill byte
        if (m[1] == 0xD9 || m[1] == 0xDA) break;  // no metadata after the scan starts
        // These markers stand alone without a length field, so only their two bytes are skipped.
        if ((m[1] >= 0xD0 && m[1] <= 0xD7) || m[1] == 0x01) {
            pos += 2;
            continue;
        }
        uint8_t lb[2];
        if (!src.read_at(pos + 2, lb, 2)) break;
        const uint16_t len = be16(lb);
        // The length includes its own two bytes, so a smaller value is malformed.
        if (len < 2) break;
        if (m[1] == 0xE1 && starts_with_exif_prefix(src, pos + 4, len - 2u)) {
            // Marker, length and prefix take 2 + 2 + 6 bytes, hence pos + 10. The prefix test
            // required len - 2 >= 6, so len - 8 cannot wrap; a len of 108 leaves a window of 100
            // bytes.
            detail::WindowSource win(src, pos + 10, len - 8u);
            return detail::Parser(win).parse();
        }
        pos += 2u + len;
    }
    return model::err("no EXIF data");
}

model::Result<ExifData> from_png(ByteSource& src) {
    uint64_t pos = 8;
    while (true) {
        uint8_t h[8];
        if (!src.read_at(pos, h, 8)) break;
        const uint32_t len = be32(h);
        if (std::memcmp(h + 4, "eXIf", 4) == 0) return parse_window(src, pos + 8, len);
        if (std::memcmp(h + 4, "IEND", 4) == 0) break;
        // Length, type and CRC add 12 bytes to the data: IHDR at 8 with 13 data bytes leads to 33.
        // The 64-bit sum keeps a huge length from wrapping.
        pos += 12u + uint64_t(len);
    }
    return model::err("no EXIF data");
}

model::Result<ExifData> from_webp(ByteSource& src) {
    uint8_t h[4];
    if (!src.read_at(4, h, 4)) return model::err("no EXIF data");
    // The RIFF size counts from byte 8; the real size caps it when the file is cut short.
    const uint64_t end = std::min<uint64_t>(src.size(), 8 + uint64_t(le32(h)));
    uint64_t pos = 12;
    while (pos + 8 <= end) {
        uint8_t c[8];
        if (!src.read_at(pos, c, 8)) break;
        const uint32_t len = le32(c + 4);
        if (std::memcmp(c, "EXIF", 4) == 0) return parse_window(src, pos + 8, std::min<uint64_t>(len, end - pos - 8));
        // Chunks are padded to an even length: 5 data bytes advance pos by 8 + 5 + 1 = 14.
        pos += 8u + uint64_t(len) + (len & 1u);
    }
    return model::err("no EXIF data");
}

model::Result<ExifData> from_source(ByteSource& src) {
    uint8_t head[12] = {};
    const size_t n = static_cast<size_t>(std::min<uint64_t>(12, src.size()));
    // The TIFF test reads four bytes unchecked; the longer signatures compare n themselves.
    if (n < 4 || !src.read_at(0, head, n)) return model::err("no EXIF data");
    if (head[0] == 0xFF && head[1] == 0xD8) return from_jpeg(src);
    if (detail::is_tiff_header(head)) return detail::Parser(src).parse();
    if (n >= 8 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0) return from_png(src);
    if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) return from_webp(src);
    return model::err("no EXIF data");
}

}  // namespace

model::Result<ExifData> read_exif(const std::string& path) {
    BufferedFile f;
    if (!f.open(path)) return model::err(f.error());
    detail::FileSource src(f);
    return from_source(src);
}

model::Result<ExifData> read_exif_bytes(const uint8_t* data, size_t size) {
    detail::MemorySource src(data, size);
    return from_source(src);
}

model::Result<ExifData> parse_exif_block(const uint8_t* data, size_t size) {
    detail::MemorySource src(data, size);
    return detail::Parser(src).parse();
}

}  // namespace vrl::image
