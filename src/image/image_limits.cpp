#include "image/image_limits.hpp"

#include <unistd.h>

#include <fmt/format.h>

namespace vrl::image {

uint64_t physical_memory_bytes() {
    static const uint64_t bytes = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long page = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page <= 0) return uint64_t{0};
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    }();
    return bytes;
}

Status check_image_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
    if (width == 0 || height == 0) return err(fmt::format("Image has no pixels ({} x {})", width, height));
    // Each side fits in 32 bits, so the product cannot overflow 64 bits.
    if (width > UINT32_MAX || height > UINT32_MAX || width * height > kMaxImagePixels)
        return err(fmt::format("Image too large: {} x {} pixels", width, height));
    const uint64_t bytes = width * height * bytes_per_pixel;
    const uint64_t mem = physical_memory_bytes();
    if (mem != 0 && bytes > mem)
        return err(fmt::format("Image too large: {} x {} pixels need {} MiB, more than this machine's memory",
                               width, height, bytes >> 20));
    return ok_status();
}

}  // namespace vrl::image
