#pragma once
// Reading and replacing the stores' small JSON files.
#include <functional>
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

// Reads the whole file. The error is the system's description, or kInvalidUtf8.
Result<StoreText> read_store_text(const std::string& path);

// Keeps the file at `path` under a free name "<path>.bad", "<path>.bad-2", ... (a hard link where
// possible, so readers keep seeing the file until it is replaced). Gives the name used.
Result<std::string> keep_aside(const std::string& path, const std::string* known_bytes = nullptr);

// Replaces the file atomically with `bytes`. A file already there that cannot be read or for which
// `parses` is false is kept aside first, so a broken store is never silently lost. The error is a
// description meant for the caller's "Write failed: {}".
Status replace_store_file(const std::string& path, const std::string& bytes,
                          const std::function<bool(std::string_view)>& parses);

// replace_store_file with the record's stored-file text; an old file that does not read as T
// is kept aside.
template <class T>
Status replace_store_json(const std::string& path, const T& record) {
    return replace_store_file(path, model::to_pretty(record),
                              [](std::string_view text) { return model::from_json<T>(text).ok(); });
}

}  // namespace vrl::store
