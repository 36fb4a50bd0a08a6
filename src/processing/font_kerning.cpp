/*
 * Finds the pair adjustment subtables behind the 'kern' feature once, in the constructor, and
 * looks up glyph pairs in them on demand. The constructor walks from script to language system to
 * features to lookups and keeps byte offsets into the GPOS table, not copies. get() reads the font
 * bytes again through those offsets, so the font data must stay alive and unchanged. All reads go
 * through Bytes, whose zero for a missing value makes counts and offsets from a cut-off table end
 * the loops early.
 */
#include "processing/font_kerning.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "image/byte_order.hpp"

namespace vrl::processing {
namespace {

// Bounds-checked big-endian reads; out of range reads give 0 so a damaged table only
// loses kerning.
struct Bytes {
    std::span<const uint8_t> d;
    // Compares with the space left instead of computing off + n, which could wrap for a huge
    // offset.
    bool has(size_t off, size_t n) const { return off <= d.size() && n <= d.size() - off; }
    uint16_t u16(size_t off) const { return has(off, 2) ? image::be16(&d[off]) : 0; }
    int16_t i16(size_t off) const { return static_cast<int16_t>(u16(off)); }
    uint32_t u32(size_t off) const { return has(off, 4) ? image::be32(&d[off]) : 0; }
    bool tag(size_t off, const char* t) const { return has(off, 4) && std::memcmp(&d[off], t, 4) == 0; }
};

// Table records of 16 bytes start at byte 12: tag, checksum, offset, length. The second record is
// thus at byte 28, with its offset at 36. A table that reaches past the end of the file counts as
// absent.
std::span<const uint8_t> find_table(std::span<const uint8_t> font, const char* name) {
    Bytes b{font};
    uint16_t count = b.u16(4);
    for (uint16_t i = 0; i < count; ++i) {
        size_t rec = 12 + size_t{i} * 16;
        if (!b.has(rec, 16)) break;
        if (b.tag(rec, name)) {
            size_t off = b.u32(rec + 8), len = b.u32(rec + 12);
            if (!b.has(off, len)) return {};
            return font.subspan(off, len);
        }
    }
    return {};
}

// The (start, end, value) record of the sorted range list at `first` holding `glyph`, or 0.
size_t find_range(const Bytes& b, size_t first, size_t count, uint32_t glyph) {
    // Binary search over 6-byte records whose start and end are both inclusive. Returning 0 for
    // "not found" is unambiguous because the callers pass a first record at offset 4 or later.
    size_t lo = 0, hi = count;
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        size_t rec = first + mid * 6;
        if (glyph < b.u16(rec)) hi = mid;
        else if (glyph > b.u16(rec + 2)) lo = mid + 1;
        else return rec;
    }
    return 0;
}

// Coverage index of `glyph`, or -1.
int64_t coverage_index(const Bytes& b, size_t cov, uint32_t glyph) {
    uint16_t format = b.u16(cov);
    uint16_t count = b.u16(cov + 2);
    if (format == 1) {
        // Format 1 is a sorted glyph list, and the position in it is the coverage index.
        size_t lo = 0, hi = count;
        while (lo < hi) {
            size_t mid = (lo + hi) / 2;
            uint16_t g = b.u16(cov + 4 + mid * 2);
            if (g == glyph) return static_cast<int64_t>(mid);
            if (g < glyph) lo = mid + 1;
            else hi = mid;
        }
    } else if (format == 2) {
        // Format 2 stores the index of a range's first glyph: for glyphs 40 to 50 starting at
        // index 7, glyph 43 gives 7 + 3 = 10.
        if (size_t rec = find_range(b, cov + 4, count, glyph)) return int64_t{b.u16(rec + 4)} + (glyph - b.u16(rec));
    }
    return -1;
}

// Format 1 is an array of classes from a start glyph, format 2 a list of ranges. A glyph that is
// not listed belongs to class 0, which is a real class with its own row and column in the kerning
// matrix.
uint16_t class_of(const Bytes& b, size_t def, uint32_t glyph) {
    uint16_t format = b.u16(def);
    if (format == 1) {
        uint16_t start = b.u16(def + 2), count = b.u16(def + 4);
        if (glyph >= start && glyph - start < count) return b.u16(def + 6 + (glyph - start) * 2);
    } else if (format == 2) {
        if (size_t rec = find_range(b, def + 4, b.u16(def + 2), glyph)) return b.u16(rec + 4);
    }
    return 0;
}

}  // namespace

PairKerning::PairKerning(std::span<const uint8_t> font) : gpos_(find_table(font, "GPOS")) {
    Bytes b{gpos_};
    if (!b.has(0, 10) || b.u16(0) != 1) return;
    size_t scripts = b.u16(4), features = b.u16(6), lookups = b.u16(8);

    // The Latin script's default language system decides which features apply.
    size_t chosen = 0;
    uint16_t script_count = b.u16(scripts);
    for (uint16_t i = 0; i < script_count; ++i) {
        size_t rec = scripts + 2 + size_t{i} * 6;
        size_t off = scripts + b.u16(rec + 4);
        if (b.tag(rec, "latn")) {
            chosen = off;
            break;
        }
        // "latn" ends the search. Until then "DFLT" replaces an earlier pick, and otherwise the
        // first script listed stays as the last resort.
        if (b.tag(rec, "DFLT") || chosen == 0) chosen = off;
    }
    if (chosen == 0) return;
    // Offsets here count from the script table, and 0 means that it has no default language
    // system.
    size_t langsys = b.u16(chosen) ? chosen + b.u16(chosen) : 0;
    if (langsys == 0 && b.u16(chosen + 2) > 0) langsys = chosen + b.u16(chosen + 8);  // first language
    if (langsys == 0) return;

    std::vector<uint16_t> feature_indices;
    // The required feature is stored apart from the list, with 0xFFFF for none; it still has to be
    // tagged "kern" below to count.
    if (b.u16(langsys + 2) != 0xFFFF) feature_indices.push_back(b.u16(langsys + 2));
    for (uint16_t i = 0, n = b.u16(langsys + 4); i < n; ++i)
        feature_indices.push_back(b.u16(langsys + 6 + size_t{i} * 2));

    std::vector<uint16_t> lookup_indices;
    uint16_t feature_count = b.u16(features);
    for (uint16_t fi : feature_indices) {
        if (fi >= feature_count) continue;
        size_t rec = features + 2 + size_t{fi} * 6;
        if (!b.tag(rec, "kern")) continue;
        size_t feat = features + b.u16(rec + 4);
        for (uint16_t i = 0, n = b.u16(feat + 2); i < n; ++i) lookup_indices.push_back(b.u16(feat + 4 + size_t{i} * 2));
    }
    // Lookups apply in the order of the lookup list, not of the features. Duplicates must go
    // because get() adds up all lookups and would count a shared one twice.
    std::sort(lookup_indices.begin(), lookup_indices.end());
    lookup_indices.erase(std::unique(lookup_indices.begin(), lookup_indices.end()), lookup_indices.end());

    uint16_t lookup_count = b.u16(lookups);
    for (uint16_t li : lookup_indices) {
        if (li >= lookup_count) continue;
        size_t lookup = lookups + b.u16(lookups + 2 + size_t{li} * 2);
        uint16_t type = b.u16(lookup);
        size_t begin = subtables_.size();
        for (uint16_t i = 0, n = b.u16(lookup + 4); i < n; ++i) {
            size_t st = lookup + b.u16(lookup + 6 + size_t{i} * 2);
            if (type == 9) {  // extension: the real subtable lies at a 32-bit offset
                if (b.u16(st + 2) != 2) continue;
                // The offset counts from the extension subtable itself, not from the lookup.
                st += b.u32(st + 4);
            } else if (type != 2) {
                continue;
            }
            uint16_t format = b.u16(st);
            if (format == 1 || format == 2) subtables_.push_back(st);
        }
        // A lookup without a usable subtable is not stored, so empty() tells whether there is
        // anything to search.
        if (subtables_.size() > begin) lookups_.emplace_back(begin, subtables_.size());
    }
}

// Adds the adjustments of all lookups, taking at most one subtable from each. A pair that no
// subtable matches gives 0.
int32_t PairKerning::get(uint32_t left, uint32_t right) const {
    Bytes b{gpos_};
    int32_t total = 0;
    for (auto [begin, end] : lookups_) {
        for (size_t k = begin; k < end; ++k) {
            size_t st = subtables_[k];
            int64_t ci = coverage_index(b, st + b.u16(st + 2), left);
            if (ci < 0) continue;
            uint16_t vf1 = b.u16(st + 4), vf2 = b.u16(st + 6);
            // Every bit set in a value format stands for one 2-byte field in the record, so the
            // bit count gives the size.
            size_t size1 = static_cast<size_t>(std::popcount(vf1)) * 2;
            size_t size2 = static_cast<size_t>(std::popcount(vf2)) * 2;
            // Only the first glyph's advance change is a kerning value.
            bool has_advance = vf1 & 0x0004;
            // The fields follow bit order, so x and y placement, if present, come before the
            // advance. With vf1 = 0x0005 the record is 4 bytes and the advance is at byte 2.
            size_t advance_at = static_cast<size_t>(std::popcount(static_cast<uint16_t>(vf1 & 0x0003))) * 2;
            // Format 1 lists single pairs, one set per covered left glyph, sorted by the right
            // glyph. With just an advance a record is 4 bytes, so the third one starts at set + 2
            // + 8.
            if (b.u16(st) == 1) {
                if (ci >= b.u16(st + 8)) continue;
                size_t set = st + b.u16(st + 10 + static_cast<size_t>(ci) * 2);
                size_t rec_size = 2 + size1 + size2;
                size_t lo = 0, hi = b.u16(set);
                bool found = false;
                while (lo < hi) {
                    size_t mid = (lo + hi) / 2;
                    size_t rec = set + 2 + mid * rec_size;
                    uint16_t second = b.u16(rec);
                    if (second == right) {
                        if (has_advance) total += b.i16(rec + 2 + advance_at);
                        // A listed pair ends the lookup even when it carries no advance.
                        found = true;
                        break;
                    }
                    if (second < right) lo = mid + 1;
                    else hi = mid;
                }
                // The left glyph is covered but the pair is not listed, so a later subtable of the
                // same lookup may still supply it.
                if (!found) continue;
            } else {
                uint16_t c1 = class_of(b, st + b.u16(st + 8), left);
                uint16_t c2 = class_of(b, st + b.u16(st + 10), right);
                uint16_t n1 = b.u16(st + 12), n2 = b.u16(st + 14);
                if (c1 >= n1 || c2 >= n2) continue;
                // A matrix with one row per left class and n2 columns: c1 = 2, c2 = 3, n2 = 5 and
                // 2-byte records give entry 13, at st + 16 + 26. Any pair of classes inside the
                // matrix ends the lookup, even with a value of 0.
                size_t rec = st + 16 + (size_t{c1} * n2 + c2) * (size1 + size2);
                if (has_advance) total += b.i16(rec + advance_at);
            }
            break;  // the first subtable that applies ends this lookup
        }
    }
    return total;
}

}  // namespace vrl::processing
