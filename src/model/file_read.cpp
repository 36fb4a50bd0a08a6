/*
 * Opens a path only if it turns out to be a regular file, then drains its descriptor through one
 * template loop shared by both read_to_end overloads. The type is checked on the open descriptor,
 * not on the path, so the file checked is the file read.
 */
#include "model/file_read.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vrl::model {
namespace {

template <class Bytes>
Status append_rest(int fd, Bytes& out) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return err(std::strerror(errno));
        }
        // Zero is end of file. On an error return, the bytes appended so far stay in out.
        if (n == 0) return ok_status();
        out.insert(out.end(), buf, buf + n);
    }
}

}  // namespace

Result<int> open_regular_file(const std::string& path, uint64_t* size) {
    if (names_no_file(path)) return err(std::strerror(ENOENT));
    // Non-blocking, so that opening a FIFO does not wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return err(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return err(std::strerror(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return err(S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "Not a regular file");
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

Status read_to_end(int fd, std::string& out) { return append_rest(fd, out); }
Status read_to_end(int fd, std::vector<uint8_t>& out) { return append_rest(fd, out); }

}  // namespace vrl::model
