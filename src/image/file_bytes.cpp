#include "image/file_bytes.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/file_read.hpp"

namespace vrl::image {

Result<std::vector<uint8_t>> read_file_bytes(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return err(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        int e = errno;
        ::close(fd);
        return err(S_ISDIR(st.st_mode) ? "Is a directory" : std::strerror(e));
    }
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(st.st_size));
    Status got = read_to_end(fd, out);
    ::close(fd);
    if (!got) return std::move(got).take_error();
    return out;
}

}  // namespace vrl::image
