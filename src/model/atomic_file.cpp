#include "model/atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include <fmt/format.h>

namespace vrl {
namespace {

std::string temp_name_for(const std::string& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    return fmt::format("{}.{}.{:016x}.tmp", dir, base, rng());
}

}  // namespace

Status write_file_atomic_stream(const std::string& path, const std::function<Status(const ByteSink&)>& produce) {
    std::string tmp = temp_name_for(path);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return err(std::strerror(errno));
    int write_errno = 0;
    ByteSink sink = [&](const uint8_t* data, size_t size) {
        while (size > 0) {
            ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                write_errno = errno;
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    };
    Status produced = produce(sink);
    auto fail = [&](std::string why) -> Status {
        ::close(fd);
        ::unlink(tmp.c_str());
        return err(std::move(why));
    };
    if (!produced) return fail(produced.error());
    if (write_errno != 0) return fail(std::strerror(write_errno));
    if (::fsync(fd) != 0) return fail(std::strerror(errno));
    if (::close(fd) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return err(std::strerror(e));
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int e = errno;
        ::unlink(tmp.c_str());
        return err(std::strerror(e));
    }
    return ok_status();
}

Status write_file_atomic(const std::string& path, std::span<const uint8_t> bytes) {
    return write_file_atomic_stream(path, [&](const ByteSink& sink) -> Status {
        if (!sink(bytes.data(), bytes.size())) return err("write failed");
        return ok_status();
    });
}

Status write_file_atomic(const std::string& path, const std::string& text) {
    return write_file_atomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace vrl
