/*
 * Loads a whole file into memory through one descriptor, passing on the error of a failed open or
 * read.
 */
#include "image/file_bytes.hpp"

#include <unistd.h>

#include "model/file_read.hpp"

namespace vrl::image {

model::Result<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
    uint64_t size = 0;
    auto opened = model::open_regular_file(path, &size);
    if (!opened) return std::move(opened).take_error();
    const int fd = *opened;
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(size));
    model::Status got = model::read_to_end(fd, out);
    ::close(fd);
    // Looked at only after the close, so a failed read does not leak the descriptor.
    if (!got) return std::move(got).take_error();
    return out;
}

}  // namespace vrl::image
