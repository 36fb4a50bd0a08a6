#pragma once
// Small image files whose headers claim far more pixels than their data holds: the hostile
// headers that every decoder must refuse before it allocates for them.
#include <cstdint>
#include <string>
#include <vector>

#include "image/intake_fixtures.hpp"  // Bytes

namespace vrl::test {

// Signature, IHDR (8-bit RGB) with the given size, a few bytes of IDAT, IEND; CRCs correct.
// hostile_png(2147483647, 1) is the 69-byte file of issue 18.
Bytes hostile_png(uint32_t width, uint32_t height);

// A classic little-endian TIFF with one strip (or one tile) of 16 bytes for a width x height
// image: 8-bit samples, `spp` samples a pixel, the given compression and photometric tag.
Bytes hostile_tiff(uint32_t width, uint32_t height, uint16_t compression = 1, uint16_t spp = 3,
                   uint16_t photometric = 2, bool tiled = false);

// A lossless (VP8L) or lossy (VP8) WebP header for width x height (at most 16384 a side) followed
// by a few bytes that are no image, in a container whose sizes agree with the file.
Bytes hostile_webp(uint32_t width, uint32_t height, bool lossless);

// A real small JPEG (baseline or progressive) whose frame header is patched to width x height.
Bytes hostile_jpeg(uint16_t width, uint16_t height, bool progressive);

// A real small HEIC whose image size box (ispe) is patched to width x height.
Bytes hostile_heic(const std::string& scratch_path, uint32_t width, uint32_t height);

}  // namespace vrl::test
