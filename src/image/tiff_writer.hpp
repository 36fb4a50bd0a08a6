#pragma once
// Our own baseline TIFF writer: one little-endian directory with exactly the print tag set,
// 8-bit chunky RGB in strips of about a million bytes, optionally LZW with the horizontal
// predictor. Strips are compressed in parallel and written in order.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/rgb_image.hpp"
#include "model/result.hpp"

namespace vrl::image {

class SheetRows;

// Rows per strip: ceil(1,000,000 / (width * 3)), at least 1.
uint32_t tiff_rows_per_strip(uint32_t width);

// Writes `image` to `path` (temporary file, renamed over the target when complete).
// `icc_profile` is stored unchanged as tag 34675 when given. `compress` selects LZW with
// horizontal differencing, else uncompressed strips. The error text is one of
// "Failed to create TIFF: {}", "TIFF new_image failed: {}", "ICC tag write failed: {}",
// "TIFF write failed: {}".
model::Status write_tiff(const std::string& path, const RgbImage& image, uint32_t dpi,
                         const std::optional<std::vector<uint8_t>>& icc_profile, bool compress);
// The same file from a sheet's rows as they are handed over (a crosswise sheet turned strip by
// strip, each strip by the worker that compresses it).
model::Status write_tiff(const std::string& path, const SheetRows& rows, uint32_t dpi,
                         const std::optional<std::vector<uint8_t>>& icc_profile, bool compress);

// TIFF 6.0 LZW of one strip (leading clear code, early code-width change, EOI).
std::vector<uint8_t> tiff_lzw_encode(const uint8_t* data, size_t size);

namespace detail {
// Where everything goes in the file: header, strips in order, long tag values, directory.
struct TiffLayout {
    std::vector<uint64_t> strip_offsets;
    uint64_t strips_end = 0;
    uint64_t icc_at = 0;  // 0 when the profile is absent or fits in the entry
    uint64_t bits_at = 0, format_at = 0, xres_at = 0, yres_at = 0;
    uint64_t offsets_at = 0, counts_at = 0;  // 0 for a single strip (values in the entry)
    uint64_t ifd_at = 0;
    uint64_t file_size = 0;
};
// Fails with "TIFF write failed: ..." when any offset would pass 4 GiB.
model::Result<TiffLayout> plan_tiff_layout(const std::vector<uint64_t>& strip_byte_counts, uint64_t icc_size);
}  // namespace detail

}  // namespace vrl::image
