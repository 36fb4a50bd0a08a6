#pragma once
// A buffer of its own mapped pages, for the bands of rows a stream keeps: it is never filled, so a
// page counts towards the resident size only once it is written, and all of it goes back to the
// system when the buffer goes, whatever the allocator would have kept of a freed block.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vrl::image {

class PageBuffer {
public:
    PageBuffer() = default;
    ~PageBuffer() { release(); }
    PageBuffer(PageBuffer&& o) noexcept : p_(std::exchange(o.p_, nullptr)), n_(std::exchange(o.n_, 0)) {}
    PageBuffer& operator=(PageBuffer&& o) noexcept {
        if (this != &o) {
            release();
            p_ = std::exchange(o.p_, nullptr);
            n_ = std::exchange(o.n_, 0);
        }
        return *this;
    }

    uint8_t* data() const { return p_; }
    size_t size() const { return n_; }
    // At least n bytes; what was in a smaller buffer is not kept. Throws std::bad_alloc.
    void reserve(size_t n) {
        if (n <= n_) return;
        void* p = ::mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        release();
        p_ = static_cast<uint8_t*>(p);
        n_ = n;
    }

private:
    void release() {
        if (p_) ::munmap(p_, n_);
        p_ = nullptr;
        n_ = 0;
    }
    uint8_t* p_ = nullptr;
    size_t n_ = 0;
};

}  // namespace vrl::image
