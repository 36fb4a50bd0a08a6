#pragma once
// The one place that decides how large an image may be before any buffer is allocated.
#include <cstdint>

#include "model/result.hpp"

namespace vrl::image {

// Well above the largest real work (a 200 x 150 cm canvas at 300 dpi is 0.47 Gpx; large scans
// reach several hundred megapixels), well below what a corrupt or hostile header can claim.
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 31;

// Physical memory of this machine in bytes (0 when it cannot be read).
uint64_t physical_memory_bytes();

// The most bytes one buffer may take: the machine's memory, or less when the process's address
// space or data segment is limited (setrlimit RLIMIT_AS / RLIMIT_DATA, `ulimit -v`). Read anew on
// every call; UINT64_MAX when neither is known.
uint64_t allocation_limit_bytes();

// Lowers that limit for the whole process (0: no lowering): for runs whose memory is bounded
// otherwise than by setrlimit, such as the decoder fuzz target under libFuzzer's malloc limit.
void lower_allocation_limit(uint64_t bytes);

// Checks, in 64-bit arithmetic, that a width x height image with the given bytes per pixel may be
// allocated: both sides non-zero, at most kMaxImagePixels pixels, one row and the whole image at
// most allocation_limit_bytes(). Decoders call it with the header's values before they allocate
// anything or let their codec allocate anything.
model::Status check_image_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel);

// The same limit for everything decoding a width x height image takes at once: its pixels and the
// codec's own buffers (a tile, a coefficient buffer, the codec's planes), `bytes` in all.
model::Status check_image_bytes(uint64_t width, uint64_t height, uint64_t bytes);

}  // namespace vrl::image
