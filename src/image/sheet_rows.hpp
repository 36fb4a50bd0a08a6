#pragma once
// A finished sheet as the print-file writers read it: as it is, or turned a quarter clockwise for
// a crosswise print. Turned rows are made band by band as a writer asks for them, so a turned copy
// of the whole sheet is never held.
#include <cstddef>
#include <cstdint>

#include "image/rgb_image.hpp"

namespace vrl::image {

class SheetRows {
public:
    // The sheet as it is.
    static SheetRows of(const RgbImage& sheet) { return SheetRows(sheet, false); }
    // The sheet turned a quarter clockwise: row y is column y of the sheet read bottom-up.
    static SheetRows turned(const RgbImage& sheet) { return SheetRows(sheet, true); }

    uint32_t width() const { return turned_ ? sheet_->height : sheet_->width; }
    uint32_t height() const { return turned_ ? sheet_->width : sheet_->height; }
    size_t row_bytes() const { return static_cast<size_t>(width()) * 3; }
    bool is_turned() const { return turned_; }
    const RgbImage& sheet() const { return *sheet_; }

    // Row y in the sheet's own memory when it is read as it is; nullptr when turned.
    const uint8_t* row(uint32_t y) const { return turned_ ? nullptr : sheet_->row(y); }

    // Rows [y, y + n) packed into dst, row_bytes() each, on the calling thread. Safe to call from
    // several threads at once.
    void copy_rows(uint32_t y, uint32_t n, uint8_t* dst) const;
    // The same, with the work spread over oneTBB's threads (for writers that run on one thread).
    void copy_rows_parallel(uint32_t y, uint32_t n, uint8_t* dst) const;

private:
    SheetRows(const RgbImage& sheet, bool turned) : sheet_(&sheet), turned_(turned) {}
    // Columns [x0, x1) of the turned rows [y, y + n), into dst laid out as in copy_rows.
    void turn_block(uint32_t y, uint32_t n, uint32_t x0, uint32_t x1, uint8_t* dst) const;

    const RgbImage* sheet_;
    bool turned_;
};

}  // namespace vrl::image
