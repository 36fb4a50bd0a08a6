#include "model/file_read.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vrl {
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
        if (n == 0) return ok_status();
        out.insert(out.end(), buf, buf + n);
    }
}

}  // namespace

Status read_to_end(int fd, std::string& out) { return append_rest(fd, out); }
Status read_to_end(int fd, std::vector<uint8_t>& out) { return append_rest(fd, out); }

}  // namespace vrl
