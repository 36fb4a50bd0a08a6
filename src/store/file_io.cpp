/*
 * Reads store files whole, replaces them atomically, and makes writers wait for each other through
 * a mutex and a file lock. replace_store_file first reads what is there and calls keep_aside when
 * that is unusable, then writes. It takes no lock itself, so a caller that changes loaded data
 * holds a StoreLock from the load to the write.
 */
#include "store/file_io.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "model/atomic_file.hpp"
#include "model/file_read.hpp"
#include "model/utf8.hpp"

namespace vrl::store {

StoreLock::StoreLock(std::mutex& in_process, const std::string& store_path) : held_(in_process) {
    const std::string name = store_path + ".lock";
    fd_ = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) return;
    // The call blocks until the other holder lets go. A signal can interrupt the wait, which is
    // retried; another failure gives up the file lock, while held_ keeps the mutex.
    while (::flock(fd_, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        ::close(fd_);
        fd_ = -1;
        return;
    }
}

StoreLock::~StoreLock() {
    // The body runs before held_ is destroyed, so the file lock is gone before another thread here
    // gets the mutex.
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor releases the lock
}

model::Result<StoreText> read_store_text(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return StoreText{};
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return model::err(std::strerror(errno));
    StoreText out;
    out.exists = true;
    model::Status got = model::read_to_end(fd, out.text);
    ::close(fd);
    if (!got) return std::move(got).take_error();
    if (!model::is_valid_utf8(out.text)) return model::err(std::string(kInvalidUtf8));
    return out;
}

model::Result<std::string> keep_aside(const std::string& path, const std::string* known_bytes) {
    for (int n = 1; n <= 1000; ++n) {
        std::string name = n == 1 ? path + ".bad" : fmt::format("{}.bad-{}", path, n);
        // link() fails with EEXIST instead of replacing, so an earlier kept file survives: with
        // ".bad" taken, the next try is ".bad-2".
        if (::link(path.c_str(), name.c_str()) == 0) return name;
        int e = errno;
        if (e == EEXIST) continue;
        // No hard links here: fall back to a copy of the bytes we hold.
        if (known_bytes) {
            struct stat st {};
            if (::lstat(name.c_str(), &st) == 0) continue;
            if (auto w = model::write_file_atomic(name, *known_bytes); !w) return model::err(w.error());
            return name;
        }
        return model::err(std::strerror(e));
    }
    return model::err("no free name to keep the unreadable file aside");
}

model::Status replace_store_file(const std::string& path, const std::string& bytes,
                                 const std::function<bool(std::string_view)>& parses) {
    auto current = read_store_text(path);
    bool usable = current.ok() && (!current->exists || parses(current->text));
    if (!usable) {
        // A file that could not be read leaves no bytes to copy, so only a hard link can keep it.
        // If that fails too, the old file is not replaced.
        const std::string* known = current.ok() ? &current->text : nullptr;
        if (auto kept = keep_aside(path, known); !kept)
            return model::err(fmt::format("could not keep the unreadable file aside: {}", kept.error()));
    }
    if (auto w = model::write_file_atomic(path, bytes); !w) return w;
    return model::ok_status();
}

}  // namespace vrl::store
