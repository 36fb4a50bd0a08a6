/*
 * Writes a sheet as a little-endian RGB TIFF laid out as header, strips, tag data and directory.
 * With compression on, the strips are first differenced and LZW-coded in parallel, because
 * plan_tiff_layout needs their sizes to place what follows. The tail is then built in memory at
 * the planned offsets, and header, strips and tail go to the sink in that order. The stored
 * offsets hold only if the bytes are written exactly as planned, so a change to the layout has to
 * be made in both plan_tiff_layout and write_tiff.
 */
#include "image/tiff_writer.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include <fmt/format.h>
#include <tbb/blocked_range.h>
#include <tbb/enumerable_thread_specific.h>
#include <tbb/parallel_for.h>

#include "image/sheet_rows.hpp"
#include "model/atomic_file.hpp"

namespace vrl::image {
namespace {

// ---- LZW (TIFF 6.0, section 13) ----

constexpr uint32_t kClear = 256;
constexpr uint32_t kEoi = 257;
constexpr uint32_t kFirstCode = 258;
constexpr uint32_t kMaxBits = 12;
// The table is reset one code before it is full, as readers expect.
constexpr uint32_t kTableLimit = (1u << kMaxBits) - 2;  // 4094

// Keeps a hash table of (prefix code, next byte) pairs, reused from one encode call to the next,
// so an instance serves one thread at a time. For the bytes A A A A the codes are 256, 65, 258,
// 65, 257: the pair A A becomes code 258 at the first miss and is matched right after.
class LzwEncoder {
public:
    LzwEncoder() { std::memset(keys_, 0, sizeof keys_); }

    // Encodes `size` bytes into `out`, which must hold at least max_output(size) bytes.
    // Returns the number of bytes written.
    size_t encode(const uint8_t* in, size_t size, uint8_t* out) {
        out_ = out;
        acc_ = 0;
        nacc_ = 0;
        reset_table();
        put(kClear);
        if (size > 0) {
            uint32_t ent = in[0];
            for (size_t i = 1; i < size; ++i) {
                const uint32_t c = in[i];
                // ent is below 4096 and c below 256, so the pair fills the low 20 bits and the
                // generation the 12 above them.
                const uint32_t key = gen_ | (ent << 8) | c;
                uint32_t h = hash(key);
                bool found = false;
                // At most 3836 codes are added between clears, under half of the 8192 slots, so
                // the probe always meets an empty slot.
                while (keys_[h] >= gen_) {  // entries of older generations count as empty
                    if (keys_[h] == key) {
                        ent = codes_[h];
                        found = true;
                        break;
                    }
                    h = (h + 1) & kHashMask;
                }
                if (found) continue;
                put(ent);
                keys_[h] = key;
                codes_[h] = static_cast<uint16_t>(free_);
                ++free_;
                ent = c;
                if (free_ == kTableLimit) {
                    // The clear code still goes out at the old width; reset_table then returns to
                    // 9 bits. ent stays pending and opens the new table as a plain byte.
                    put(kClear);
                    reset_table();
                } else if (free_ > maxcode_) {
                    // Codes widen as soon as free_ reaches 512, 1024 or 2048, one entry before the
                    // reader's own table gets there, which is where TIFF readers switch. The reset
                    // at 4094 keeps the width from passing 12 bits.
                    ++nbits_;
                    maxcode_ = (1u << nbits_) - 1;
                }
            }
            // The last code; the reader adds a table entry after it, which can widen the EOI code.
            put(ent);
            ++free_;
            if (free_ == kTableLimit) {
                put(kClear);
                nbits_ = 9;
            } else if (free_ > maxcode_) {
                ++nbits_;
            }
        }
        put(kEoi);
        // Left-over bits go to the top of a last byte, padded with zeros: empty input gives 256
        // and 257 in 9 bits each, 18 bits in all, stored as 80 40 40 in hex.
        if (nacc_ > 0) *out_++ = static_cast<uint8_t>(acc_ << (8 - nacc_));
        return static_cast<size_t>(out_ - out);
    }

    // Every input byte yields at most one code of at most 12 bits, plus clear codes and EOI.
    static size_t max_output(size_t size) { return size + size / 2 + size / 1024 + 16; }

private:
    static constexpr uint32_t kHashBits = 13;
    static constexpr uint32_t kHashMask = (1u << kHashBits) - 1;
    static constexpr uint32_t kGenStep = 1u << 20;  // keys hold a 20-bit (prefix, byte) pair

    static uint32_t hash(uint32_t key) { return ((key & (kGenStep - 1)) * 2654435761u) >> (32 - kHashBits); }

    void reset_table() {
        // A new generation empties the table without clearing it; wrap-around clears for real.
        if (gen_ >= 0xFFFFFFFFu - kGenStep) {
            // Slots written under higher generations would pass the keys_[h] >= gen_ test once
            // gen_ is small again.
            std::memset(keys_, 0, sizeof keys_);
            gen_ = kGenStep;
        } else {
            gen_ += kGenStep;
        }
        free_ = kFirstCode;
        nbits_ = 9;
        maxcode_ = 511;
    }

    void put(uint32_t code) {
        // Codes are packed from the high bit down. Fewer than 8 bits stay pending between calls,
        // so at most 19 matter here, and stale bits above them are dropped by the cast.
        acc_ = (acc_ << nbits_) | code;
        nacc_ += nbits_;
        while (nacc_ >= 8) {
            nacc_ -= 8;
            *out_++ = static_cast<uint8_t>(acc_ >> nacc_);
        }
    }

    uint32_t keys_[1u << kHashBits];
    uint16_t codes_[1u << kHashBits] = {};
    uint32_t gen_ = 0;
    uint32_t free_ = kFirstCode;
    uint32_t nbits_ = 9;
    uint32_t maxcode_ = 511;
    uint8_t* out_ = nullptr;
    uint64_t acc_ = 0;
    uint32_t nacc_ = 0;
};

// Horizontal differencing of 8-bit RGB rows (each sample minus the same sample one pixel left).
void difference_rows(const uint8_t* src, uint8_t* dst, size_t row_bytes, uint32_t rows) {
    for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* s = src + r * row_bytes;
        uint8_t* d = dst + r * row_bytes;
        const size_t n = std::min<size_t>(3, row_bytes);
        for (size_t i = 0; i < n; ++i) d[i] = s[i];
        // Differences wrap modulo 256, and each row starts afresh: 10 20 30 12 19 30 becomes 10 20
        // 30 2 255 0. dst must not be src, as s[i - 3] would then already be a difference.
        for (size_t i = 3; i < row_bytes; ++i) d[i] = static_cast<uint8_t>(s[i] - s[i - 3]);
    }
}

// ---- the file ----

enum : uint16_t { kByte = 1, kShort = 3, kLong = 4, kRational = 5 };

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;  // the value itself when it fits in four bytes, else its offset
};

void put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One per worker thread. The vectors only grow, and the encoder is made at the thread's first
// strip.
struct ScratchBuffers {
    std::vector<uint8_t> turned;  // a strip of turned rows, before differencing
    std::vector<uint8_t> diff;
    std::unique_ptr<LzwEncoder> lzw;
};

// A compressed strip. The buffer is allocated for the worst case but left uninitialised, so
// only the pages actually written become resident; no copy to an exact-size buffer is needed.
struct PackedStrip {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

}  // namespace

uint32_t tiff_rows_per_strip(uint32_t width) {
    const uint64_t row = static_cast<uint64_t>(width) * 3;
    if (row == 0) return 1;
    // Rounded up, so a full strip holds at least 1,000,000 bytes: at width 6000 a row takes 18,000
    // bytes and 56 rows make 1,008,000.
    return static_cast<uint32_t>(std::max<uint64_t>(1, (1000000 + row - 1) / row));
}

std::vector<uint8_t> tiff_lzw_encode(const uint8_t* data, size_t size) {
    auto enc = std::make_unique<LzwEncoder>();
    std::vector<uint8_t> out(LzwEncoder::max_output(size));
    out.resize(enc->encode(data, size, out.data()));
    return out;
}

namespace detail {

// Computes where each part of the file goes without writing anything. With a single strip of 101
// bytes and no profile, the strip runs from 8 to 109, the tag data starts at 110, the directory at
// 138, and the file ends at 312.
model::Result<TiffLayout> plan_tiff_layout(const std::vector<uint64_t>& strip_byte_counts, uint64_t icc_size) {
    TiffLayout L;
    const size_t strips = strip_byte_counts.size();
    uint64_t pos = 8;
    L.strip_offsets.resize(strips);
    for (size_t s = 0; s < strips; ++s) {
        L.strip_offsets[s] = pos;
        pos += strip_byte_counts[s];
    }
    L.strips_end = pos;
    // Long values start on a word boundary, as TIFF 6.0 asks.
    auto place = [&](uint64_t size) {
        pos += pos & 1;
        uint64_t at = pos;
        pos += size;
        return at;
    };
    // Values of up to four bytes go inside their directory entry, so 0 here means no separate
    // block; no block can sit at 0, where the header is.
    L.icc_at = icc_size > 4 ? place(icc_size) : 0;
    L.bits_at = place(6);
    L.format_at = place(6);
    L.xres_at = place(8);
    L.yres_at = place(8);
    L.offsets_at = strips > 1 ? place(4ull * strips) : 0;
    L.counts_at = strips > 1 ? place(4ull * strips) : 0;
    // Has to match the number of entries write_tiff puts in dir.
    const uint64_t entries = icc_size > 0 ? 15 : 14;
    L.ifd_at = place(2 + 12 * entries + 4);
    L.file_size = pos;
    // Past this check each offset and count fits in 32 bits, which the casts in write_tiff rely
    // on.
    if (pos > 0xFFFFFFFFull)
        return model::err(
            fmt::format("TIFF write failed: the file would need {} bytes, beyond the 4 GiB a TIFF can address", pos));
    return L;
}

}  // namespace detail

model::Status write_tiff(const std::string& path, const RgbImage& image, uint32_t dpi,
                         const std::optional<std::vector<uint8_t>>& icc_profile, bool compress) {
    return write_tiff(path, SheetRows::of(image), dpi, icc_profile, compress);
}

model::Status write_tiff(const std::string& path, const SheetRows& rows, uint32_t dpi,
                         const std::optional<std::vector<uint8_t>>& icc_profile, bool compress) {
    const uint32_t w = rows.width();
    const uint32_t h = rows.height();
    if (w == 0 || h == 0) return model::err(fmt::format("TIFF new_image failed: image of {} x {} pixels", w, h));
    const size_t row_bytes = static_cast<size_t>(w) * 3;
    // Turning swaps the sides but not their product, so the test holds for both orientations; the
    // raw row copies below depend on it.
    if (rows.sheet().pixels.size() != row_bytes * h)
        return model::err("TIFF new_image failed: pixel buffer does not match the image size");
    const bool has_icc = icc_profile.has_value() && !icc_profile->empty();
    if (has_icc && icc_profile->size() > 0xFFFFFFFFull)
        return model::err("ICC tag write failed: profile of 4 GiB or more");

    const uint32_t rows_per_strip = tiff_rows_per_strip(w);
    // h is at least 1 here. With 100 rows and 56 a strip this gives 2 strips, of 56 and 44 rows.
    const uint32_t strips = (h - 1) / rows_per_strip + 1;
    auto strip_rows = [&](uint32_t s) { return std::min(rows_per_strip, h - s * rows_per_strip); };

    // Compress every strip before the layout is fixed: offsets depend on the compressed sizes.
    std::vector<PackedStrip> packed;
    std::vector<uint64_t> byte_counts(strips);
    if (compress) {
        packed.resize(strips);
        tbb::enumerable_thread_specific<ScratchBuffers> scratch;
        tbb::parallel_for(tbb::blocked_range<uint32_t>(0, strips, 1), [&](const tbb::blocked_range<uint32_t>& r) {
            ScratchBuffers& sb = scratch.local();
            if (!sb.lzw) sb.lzw = std::make_unique<LzwEncoder>();
            for (uint32_t s = r.begin(); s != r.end(); ++s) {
                const uint32_t n = strip_rows(s);
                const size_t raw = row_bytes * n;
                const uint8_t* strip = rows.row(s * rows_per_strip);
                if (!strip) {  // turned rows are made here, by the strip's own worker
                    // max keeps the size from shrinking for a short last strip, so growing back
                    // does not zero the bytes again.
                    sb.turned.resize(std::max(sb.turned.size(), raw));
                    rows.copy_rows(s * rows_per_strip, n, sb.turned.data());
                    strip = sb.turned.data();
                }
                sb.diff.resize(std::max(sb.diff.size(), raw));
                difference_rows(strip, sb.diff.data(), row_bytes, n);
                packed[s].data.reset(new uint8_t[LzwEncoder::max_output(raw)]);
                packed[s].size = sb.lzw->encode(sb.diff.data(), raw, packed[s].data.get());
            }
        });
        for (uint32_t s = 0; s < strips; ++s) byte_counts[s] = packed[s].size;
    } else {
        for (uint32_t s = 0; s < strips; ++s) byte_counts[s] = row_bytes * strip_rows(s);
    }

    // An oversized file is refused here, before the output is opened.
    auto planned = detail::plan_tiff_layout(byte_counts, has_icc ? icc_profile->size() : 0);
    if (!planned) return std::move(planned).take_error();
    const detail::TiffLayout& L = *planned;
    const uint64_t strips_end = L.strips_end;
    const uint64_t icc_size = has_icc ? icc_profile->size() : 0;
    const uint64_t icc_at = L.icc_at, bits_at = L.bits_at, format_at = L.format_at, xres_at = L.xres_at,
                   yres_at = L.yres_at, offsets_at = L.offsets_at, counts_at = L.counts_at, ifd_at = L.ifd_at;
    const std::vector<uint64_t>& strip_offsets = L.strip_offsets;

    // Everything after the strips, built in one buffer.
    std::vector<uint8_t> tail;
    tail.reserve(static_cast<size_t>(L.file_size - strips_end));
    // Padding only moves forward, so blocks must be appended in the order plan_tiff_layout placed
    // them.
    auto pad_to = [&](uint64_t at) {
        while (strips_end + tail.size() < at) tail.push_back(0);
    };
    if (icc_at) {
        pad_to(icc_at);
        tail.insert(tail.end(), icc_profile->begin(), icc_profile->end());
    }
    pad_to(bits_at);
    for (int i = 0; i < 3; ++i) put16(tail, 8);
    pad_to(format_at);
    for (int i = 0; i < 3; ++i) put16(tail, 1);
    pad_to(xres_at);
    put32(tail, dpi);
    put32(tail, 1);
    pad_to(yres_at);
    put32(tail, dpi);
    put32(tail, 1);
    if (strips > 1) {
        pad_to(offsets_at);
        for (uint64_t o : strip_offsets) put32(tail, static_cast<uint32_t>(o));
        pad_to(counts_at);
        for (uint64_t c : byte_counts) put32(tail, static_cast<uint32_t>(c));
    }
    uint32_t icc_inline = 0;
    // First byte lowest, so that put32 writes them in order: a profile of 1, 2, 3 becomes
    // 0x00030201.
    if (has_icc && icc_size <= 4)
        for (size_t i = 0; i < icc_size; ++i) icc_inline |= static_cast<uint32_t>((*icc_profile)[i]) << (8 * i);
    // TIFF asks for ascending tags; the profile's 34675 is the highest and is appended last.
    // Compression 5 and predictor 2 are switched together, since compressed strips are always
    // differenced.
    std::vector<Entry> dir = {
        {256, kLong, 1, w},
        {257, kLong, 1, h},
        {258, kShort, 3, static_cast<uint32_t>(bits_at)},
        {259, kShort, 1, compress ? 5u : 1u},
        {262, kShort, 1, 2},
        {273, kLong, strips, static_cast<uint32_t>(strips > 1 ? offsets_at : strip_offsets[0])},
        {277, kShort, 1, 3},
        {278, kLong, 1, rows_per_strip},
        {279, kLong, strips, static_cast<uint32_t>(strips > 1 ? counts_at : byte_counts[0])},
        {282, kRational, 1, static_cast<uint32_t>(xres_at)},
        {283, kRational, 1, static_cast<uint32_t>(yres_at)},
        {296, kShort, 1, 2},
        {317, kShort, 1, compress ? 2u : 1u},
        {339, kShort, 3, static_cast<uint32_t>(format_at)},
    };
    if (has_icc)
        dir.push_back(
            {34675, kByte, static_cast<uint32_t>(icc_size), icc_at ? static_cast<uint32_t>(icc_at) : icc_inline});
    pad_to(ifd_at);
    put16(tail, static_cast<uint16_t>(dir.size()));
    for (const Entry& e : dir) {
        put16(tail, e.tag);
        put16(tail, e.type);
        put32(tail, e.count);
        put32(tail, e.value);  // a SHORT value sits in the entry's first two bytes, little-endian
    }
    put32(tail, 0);  // no further directory

    std::vector<uint8_t> header = {'I', 'I', 42, 0};
    put32(header, static_cast<uint32_t>(ifd_at));

    bool opened = false;
    model::Status st = model::write_file_atomic_stream(path, [&](const model::ByteSink& sink) -> model::Status {
        opened = true;
        auto fail = [] { return model::err(fmt::format("TIFF write failed: {}", std::strerror(errno))); };
        if (!sink(header.data(), header.size()))
            return model::err(fmt::format("TIFF encoder init failed: {}", std::strerror(errno)));
        if (compress) {
            // No gaps between strips, since the planned offsets are running sums of the sizes.
            for (const auto& p : packed)
                if (!sink(p.data.get(), p.size)) return fail();
        } else if (const uint8_t* all = rows.row(0)) {
            // The sheet's rows are contiguous, so the strips in order are simply its whole pixel
            // buffer.
            if (!sink(all, row_bytes * h)) return fail();
        } else {
            // Turned rows in bands of about 16 MB, each made on every core before it is written.
            const uint32_t band = static_cast<uint32_t>(std::clamp<size_t>((16u << 20) / row_bytes, 1, h));
            std::vector<uint8_t> buf(row_bytes * band);
            for (uint32_t y = 0; y < h; y += band) {
                const uint32_t n = std::min(band, h - y);
                rows.copy_rows_parallel(y, n, buf.data());
                if (!sink(buf.data(), row_bytes * n)) return fail();
            }
        }
        if (!sink(tail.data(), tail.size())) return fail();
        return model::ok_status();
    });
    if (st.ok()) return st;
    // The callback never ran, so the failure came before any byte was offered to the sink.
    if (!opened) return model::err(fmt::format("Failed to create TIFF: {}", st.error()));
    // Messages made in the callback already carry this prefix; others come from
    // write_file_atomic_stream itself and get it below.
    if (st.error().rfind("TIFF ", 0) == 0) return st;
    return model::err(fmt::format("TIFF write failed: {}", st.error()));
}

}  // namespace vrl::image
