#pragma once
// The one whole-file read loop; callers open the file and add their own rules around it.
#include <cstdint>
#include <string>
#include <vector>

#include "model/result.hpp"

namespace vrl {

// Appends everything left to read from `fd` to `out`, retrying interrupted reads. Does not close
// `fd`. The error is the system's description.
Status read_to_end(int fd, std::string& out);
Status read_to_end(int fd, std::vector<uint8_t>& out);

}  // namespace vrl
