#pragma once
// Pair kerning from a font's GPOS table ('kern' feature, pair adjustment lookups). The font we
// ship keeps its kerning there only, and FreeType's FT_Get_Kerning reads the old 'kern' table.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace vrl::processing {

class PairKerning {
public:
    // `font` is a whole TrueType/OpenType file; it must outlive this object. A font without
    // a usable GPOS table simply has no kerning.
    explicit PairKerning(std::span<const uint8_t> font);

    // Horizontal adjustment in font units between glyph `left` and the following `right`.
    int32_t get(uint32_t left, uint32_t right) const;

    bool empty() const { return lookups_.empty(); }

private:
    std::span<const uint8_t> gpos_;
    std::vector<size_t> subtables_;                   // pair-adjustment subtables, lookup order
    std::vector<std::pair<size_t, size_t>> lookups_;  // [begin, end) into subtables_
};

}  // namespace vrl::processing
