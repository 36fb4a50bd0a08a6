#pragma once
// Opening a file the user named, and the one whole-file read loop; callers add their own rules.
#include <cstdint>
#include <string>
#include <vector>

#include "model/result.hpp"

namespace vrl::model {

// A name with a NUL in it names no file: the system would read it only up to the NUL, which is
// another name. Every path from the page is taken whole, so such a path is "not found".
inline bool names_no_file(const std::string& path) { return path.find('\0') != std::string::npos; }

// Opens `path` for reading if it is a regular file and gives its descriptor (the caller closes
// it) and size. Never waits: a FIFO or device named like a photo is refused, not opened for good.
// Errors: the system's description, "Is a directory" or "Not a regular file".
Result<int> open_regular_file(const std::string& path, uint64_t* size = nullptr);

// Appends everything left to read from `fd` to `out`, retrying interrupted reads. Does not close
// `fd`. The error is the system's description.
Status read_to_end(int fd, std::string& out);
Status read_to_end(int fd, std::vector<uint8_t>& out);

}  // namespace vrl::model
