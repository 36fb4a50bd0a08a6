#pragma once
// Every file the system writes goes through here: the bytes go to a file of its own in the
// target's folder, flushed, then put in place by a rename over the target. A reader never sees
// half a file and a failed write leaves the old one intact.
//
// Where the file system offers it the file being written has no name (O_TMPFILE): a writer that
// is killed half-way (a signal, a crash, a power cut) leaves nothing behind, the kernel frees it.
// It is linked in under a temporary name only when complete, and renamed over the target at
// once. Elsewhere a hidden ".NAME.RANDOM.tmp" is written and renamed. After the rename the folder
// is flushed too, so that the new name survives a power cut.
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/result.hpp"

namespace vrl::model {

// Writes `bytes` to `path` atomically. The error text is the system's reason ("File too large").
Status write_file_atomic(const std::string& path, std::span<const uint8_t> bytes);
Status write_file_atomic(const std::string& path, const std::string& text);

// For large outputs written in pieces: `produce` receives a sink that appends bytes to the
// file being written (returns false on a write failure, with errno holding the system's reason).
// Put in place only when `produce` succeeds; otherwise nothing is left behind.
using ByteSink = std::function<bool(const uint8_t* data, size_t size)>;
Status write_file_atomic_stream(const std::string& path, const std::function<Status(const ByteSink&)>& produce);

// For tests: how the last write of this thread was made (true: through an unnamed file), and a
// switch that makes this thread's writes take the named fallback.
bool last_write_was_unnamed();
void use_named_temp_files_for_tests(bool on);

}  // namespace vrl::model
