#pragma once
// Reading and replacing the stores' small JSON files.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "model/records.hpp"
#include "model/result.hpp"

namespace vrl::store {

inline constexpr std::string_view kInvalidUtf8 = "stream did not contain valid UTF-8";

struct StoreText {
    bool exists = false;  // false when the file's metadata could not be obtained (as a rule: no file)
    std::string text;
};

// Held for one read-change-write of a store: the store's lock within this process, then an
// advisory lock (flock) on the file "<store>.lock" beside it, so that another process changing
// the same store (a second copy of the program, the developer tool) waits instead of losing its
// change or ours. Readers take no lock: every store file is replaced whole. A lock file that
// cannot be opened (a folder without write access) leaves the process lock alone in force; the
// write then fails or succeeds on its own. Lock files stay where they are.
class StoreLock {
public:
    StoreLock(std::mutex& in_process, const std::string& store_path);
    ~StoreLock();
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    std::unique_lock<std::mutex> held_;
    int fd_ = -1;
};

// Reads the whole file. The error is the system's description, or kInvalidUtf8.
model::Result<StoreText> read_store_text(const std::string& path);

// Keeps the file at `path` under a free name "<path>.bad", "<path>.bad-2", ... (a hard link where
// possible, so readers keep seeing the file until it is replaced). Gives the name used.
model::Result<std::string> keep_aside(const std::string& path, const std::string* known_bytes = nullptr);

// Replaces the file atomically with `bytes`. A file already there that cannot be read or for which
// `parses` is false is kept aside first, so a broken store is never silently lost. The error is a
// description meant for the caller's "Write failed: {}".
model::Status replace_store_file(const std::string& path, const std::string& bytes,
                                 const std::function<bool(std::string_view)>& parses);

// replace_store_file with the record's stored-file text; an old file that does not read as T
// is kept aside.
template <class T>
model::Status replace_store_json(const std::string& path, const T& record) {
    return replace_store_file(path, model::to_pretty(record),
                              [](std::string_view text) { return model::from_json<T>(text).ok(); });
}

}  // namespace vrl::store
