#pragma once
// Every file the system writes goes through here: a temporary file in the target's folder,
// flushed, then renamed over the target. A reader never sees half a file and a failed
// write leaves the old one intact.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/result.hpp"

namespace vrl {

// Writes `bytes` to `path` atomically. The error text is the system's reason.
Status write_file_atomic(const std::string& path, std::span<const uint8_t> bytes);
Status write_file_atomic(const std::string& path, const std::string& text);

// For large outputs written in pieces: `produce` receives a sink that appends bytes to the
// temporary file (returns false on a write failure). Renamed into place only when
// `produce` succeeds; otherwise the temporary file is removed.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
Status write_file_atomic_stream(const std::string& path, const std::function<Status(const ByteSink&)>& produce);

}  // namespace vrl
