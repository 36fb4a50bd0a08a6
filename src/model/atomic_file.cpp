#include "model/atomic_file.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "model/file_read.hpp"

namespace vrl::model {
namespace {

thread_local bool g_last_unnamed = false;
thread_local bool g_named_only = false;

struct PathParts {
    std::string dir;  // "" for the working folder, else ending in "/"
    std::string base;
};

PathParts split(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {{}, path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string temp_name_for(const PathParts& p) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return fmt::format("{}.{}.{:016x}.tmp", p.dir, p.base, rng());
}

// The folder that holds the target, for open(O_TMPFILE) and for the flush after the rename.
std::string folder_of(const PathParts& p) { return p.dir.empty() ? std::string(".") : p.dir; }

// An unnamed file in the folder, or -1 when the file system (or the kernel) has none. Naming it
// later goes through /proc/self/fd, so without /proc it is not used either.
int open_unnamed(const std::string& folder) {
#ifdef O_TMPFILE
    static const bool proc = ::access("/proc/self/fd", X_OK) == 0;
    if (!proc) return -1;
    return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
#else
    (void)folder;
    return -1;
#endif
}

// Gives the unnamed file `fd` the name `name` (which must not exist).
int link_unnamed(int fd, const std::string& name) {
    const std::string self = fmt::format("/proc/self/fd/{}", fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

// A rename is made durable by flushing the folder that holds the name; a failure here changes
// nothing that a reader could see, so it is not reported.
void flush_folder(const std::string& folder) {
    const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d < 0) return;
    ::fsync(d);
    ::close(d);
}

Error errno_error(int e) { return err(std::strerror(e)); }

}  // namespace

bool last_write_was_unnamed() { return g_last_unnamed; }
void use_named_temp_files_for_tests(bool on) { g_named_only = on; }

Status write_file_atomic_stream(const std::string& path, const std::function<Status(const ByteSink&)>& produce) {
    if (names_no_file(path)) return errno_error(ENOENT);
    const PathParts parts = split(path);
    const std::string folder = folder_of(parts);
    std::string tmp;  // the named temporary file, when there is one
    int fd = g_named_only ? -1 : open_unnamed(folder);
    const bool unnamed = fd >= 0;
    g_last_unnamed = unnamed;
    if (!unnamed) {
        tmp = temp_name_for(parts);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) return errno_error(errno);
    }
    int write_errno = 0;
    ByteSink sink = [&](const uint8_t* data, size_t size) {
        if (write_errno != 0) {
            errno = write_errno;
            return false;
        }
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
    auto fail = [&](Error why) -> Status {
        ::close(fd);
        if (!tmp.empty()) ::unlink(tmp.c_str());
        return why;
    };
    if (!produced) return fail(std::move(produced).take_error());
    if (write_errno != 0) return fail(errno_error(write_errno));
    if (::fsync(fd) != 0) return fail(errno_error(errno));
    if (unnamed) {
        // Complete: now it gets a name. A new target takes it directly; an existing one is
        // replaced through a temporary name, since linkat never replaces.
        if (link_unnamed(fd, path) != 0) {
            if (errno != EEXIST) return fail(errno_error(errno));
            tmp = temp_name_for(parts);
            if (link_unnamed(fd, tmp) != 0) {
                const int e = errno;
                tmp.clear();
                return fail(errno_error(e));
            }
        }
    }
    if (::close(fd) != 0) {
        const int e = errno;
        if (!tmp.empty()) ::unlink(tmp.c_str());
        else if (unnamed) ::unlink(path.c_str());  // linked straight to a name that did not exist
        return errno_error(e);
    }
    if (!tmp.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return errno_error(e);
    }
    flush_folder(folder);
    return ok_status();
}

Status write_file_atomic(const std::string& path, std::span<const uint8_t> bytes) {
    return write_file_atomic_stream(path, [&](const ByteSink& sink) -> Status {
        if (!sink(bytes.data(), bytes.size())) return errno_error(errno);  // the system's reason
        return ok_status();
    });
}

Status write_file_atomic(const std::string& path, const std::string& text) {
    return write_file_atomic(path,
                             std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace vrl::model
