/*
 * Serves reads from a file through one window of it held in memory. Seeking only changes pos_;
 * read compares pos_ with the window and goes to the file when the bytes are not there. Reads fail
 * until open has succeeded, and open may be called again to switch files.
 */
#include "image/buffered_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <new>

#include "model/file_read.hpp"

namespace vrl::image {

bool BufferedFile::open(const std::string& path) {
    close();
    uint64_t size = 0;
    auto opened = model::open_regular_file(path, &size);
    if (!opened) {
        error_ = opened.error();
        return false;
    }
    f_ = ::fdopen(*opened, "rb");
    if (!f_) {
        // Taken before the descriptor is closed, since that may change errno. Only a successful
        // fdopen hands the descriptor to f_, so here it must still be closed by hand.
        error_ = std::strerror(errno);
        ::close(*opened);
        return false;
    }
    size_ = size;
    std::setvbuf(f_, nullptr, _IONBF, 0);  // our own buffer does the buffering
    pos_ = buf_start_ = 0;
    buf_len_ = 0;
    return true;
}

void BufferedFile::close() {
    if (f_) std::fclose(f_);
    f_ = nullptr;
    buf_len_ = 0;
}

// With bytes 0 to 8191 buffered, 1000 bytes at 8000 take 192 from the buffer and 808 after a
// refill at 8192.
bool BufferedFile::read(void* dst, size_t n) {
    if (!f_) return false;
    auto* out = static_cast<uint8_t*>(dst);
    while (n > 0) {
        if (pos_ >= buf_start_ && pos_ < buf_start_ + buf_len_) {
            const size_t off = static_cast<size_t>(pos_ - buf_start_);
            const size_t take = std::min(n, buf_len_ - off);
            std::memcpy(out, buf_ + off, take);
            out += take;
            n -= take;
            pos_ += take;
            continue;
        }
        if (pos_ >= size_) return false;
        if (n >= kBufferSize) {
            // Large reads go straight to the destination.
            if (fseeko(f_, static_cast<off_t>(pos_), SEEK_SET) != 0) return false;
            const size_t got = std::fread(out, 1, n, f_);
            pos_ += got;
            return got == n;
        }
        // The stream's own position can be anywhere, because seek and skip do not touch it.
        if (fseeko(f_, static_cast<off_t>(pos_), SEEK_SET) != 0) return false;
        buf_start_ = pos_;
        buf_len_ = std::fread(buf_, 1, kBufferSize, f_);
        if (buf_len_ == 0) return false;
    }
    return true;
}

bool BufferedFile::read_vector(uint64_t pos, size_t n, std::vector<uint8_t>& out) {
    // Written as a subtraction because pos + n could wrap around.
    if (pos > size_ || n > size_ - pos) return false;  // never allocate for bytes that are not there
    try {
        out.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return n == 0 || read_at(pos, out.data(), n);
}

}  // namespace vrl::image
