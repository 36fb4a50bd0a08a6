#pragma once
// A read-only file with an 8 KiB buffer and cheap seeks: metadata readers skip segment bodies
// instead of reading them, so large files cost only the few bytes looked at.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vrl::image {

class BufferedFile {
public:
    static constexpr size_t kBufferSize = 8192;

    BufferedFile() = default;
    explicit BufferedFile(const std::string& path) { open(path); }
    ~BufferedFile() { close(); }
    BufferedFile(const BufferedFile&) = delete;
    BufferedFile& operator=(const BufferedFile&) = delete;

    // False when the file cannot be opened; error() then holds the system's reason.
    bool open(const std::string& path);
    void close();
    bool is_open() const { return f_ != nullptr; }
    const std::string& error() const { return error_; }

    uint64_t size() const { return size_; }
    uint64_t tell() const { return pos_; }

    // Reads exactly n bytes at the current position; false (position unspecified) on a short read.
    bool read(void* dst, size_t n);
    // Moves the position; a position past the end makes the next read fail.
    void seek(uint64_t pos) { pos_ = pos; }
    void skip(uint64_t n) { pos_ += n; }
    bool read_at(uint64_t pos, void* dst, size_t n) {
        seek(pos);
        return read(dst, n);
    }
    // Reads n bytes into a vector; false on a short read.
    bool read_vector(uint64_t pos, size_t n, std::vector<uint8_t>& out);

private:
    std::FILE* f_ = nullptr;
    std::string error_;
    uint64_t size_ = 0;
    uint64_t pos_ = 0;
    uint64_t buf_start_ = 0;  // file offset of buf_[0]
    size_t buf_len_ = 0;
    uint8_t buf_[kBufferSize];
};

}  // namespace vrl::image
