#include "image/image_limits.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include <fmt/format.h>

namespace vrl::image {

namespace {

std::atomic<uint64_t> g_lowered{0};

// The soft limit of one resource, or UINT64_MAX when there is none.
uint64_t soft_limit(int resource) {
    rlimit lim{};
    if (::getrlimit(resource, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return UINT64_MAX;
    return static_cast<uint64_t>(lim.rlim_cur);
}

// Which of the two bounds decides, for the failure text.
// The process's own bound: its address-space and data limits, and a lowered limit.
uint64_t process_limit() {
    const uint64_t lowered = g_lowered.load();
    return std::min({soft_limit(RLIMIT_AS), soft_limit(RLIMIT_DATA), lowered == 0 ? UINT64_MAX : lowered});
}

bool process_limited() {
    const uint64_t mem = physical_memory_bytes();
    const uint64_t proc = process_limit();
    return proc != UINT64_MAX && (mem == 0 || proc < mem);
}

std::string too_large(uint64_t width, uint64_t height, uint64_t bytes) {
    return fmt::format("Image too large: {} x {} pixels need {} MiB, more than {}", width, height, bytes >> 20,
                       process_limited() ? "this process may allocate" : "this machine's memory");
}

}  // namespace

uint64_t physical_memory_bytes() {
    static const uint64_t bytes = [] {
        long pages = sysconf(_SC_PHYS_PAGES);
        long page = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || page <= 0) return uint64_t{0};
        return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page);
    }();
    return bytes;
}

uint64_t allocation_limit_bytes() {
    const uint64_t mem = physical_memory_bytes();
    return std::min(mem == 0 ? UINT64_MAX : mem, process_limit());
}

void lower_allocation_limit(uint64_t bytes) { g_lowered.store(bytes); }

model::Status check_image_size(uint64_t width, uint64_t height, uint64_t bytes_per_pixel) {
    if (width == 0 || height == 0) return model::err(fmt::format("Image has no pixels ({} x {})", width, height));
    // Each side fits in 32 bits, so the product cannot overflow 64 bits.
    if (width > UINT32_MAX || height > UINT32_MAX || width * height > kMaxImagePixels)
        return model::err(fmt::format("Image too large: {} x {} pixels", width, height));
    // At most 2^31 pixels of at most 2^31 bytes each: no overflow either. The whole image is never
    // smaller than one of its rows, so one comparison holds both.
    const uint64_t bytes = width * height * std::min<uint64_t>(bytes_per_pixel, uint64_t{1} << 31);
    if (bytes > allocation_limit_bytes()) return model::err(too_large(width, height, bytes));
    return model::ok_status();
}

model::Status check_image_bytes(uint64_t width, uint64_t height, uint64_t bytes) {
    if (bytes > allocation_limit_bytes()) return model::err(too_large(width, height, bytes));
    return model::ok_status();
}

}  // namespace vrl::image
