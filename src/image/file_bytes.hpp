#pragma once
// Whole-file reads for decoders and metadata walkers.
#include <cstdint>
#include <string>
#include <vector>

#include "model/result.hpp"

namespace vrl::image {

// Reads the whole file; the error is the system's reason (e.g. "No such file or directory").
model::Result<std::vector<uint8_t>> read_file_bytes(const std::string& path);

}  // namespace vrl::image
