/*
 * Measures the steps of one export and writes them as a single line to standard error. Each mark
 * closes the span since the previous one, and finish, called directly or by the destructor, adds
 * the total and switches the timer off. An inactive timer reads no clock and stores no label.
 */
#include "commands/export_timer.hpp"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include <fmt/format.h>

namespace vrl::commands {
namespace {

uint64_t micros_between(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    auto d = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
    // A negative span becomes 0 instead of wrapping to a huge unsigned number.
    return d > 0 ? static_cast<uint64_t>(d) : 0;
}

}  // namespace

bool export_timing_value_on(const char* value) {
    if (!value) return false;
    return std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0 || std::strcmp(value, "TRUE") == 0 ||
           std::strcmp(value, "yes") == 0;
}

bool read_export_timing_switch() {
    static std::once_flag once;
    static bool on = false;
    // Parallel exports may ask at once; call_once lets one thread read the environment while the
    // others wait.
    std::call_once(once, [] { on = export_timing_value_on(std::getenv("VRL_EXPORT_TIMING")); });
    return on;
}

ExportTimer::ExportTimer(const char* operation, std::string label)
    : ExportTimer(operation, std::move(label), read_export_timing_switch()) {}

ExportTimer::ExportTimer(const char* operation, std::string label, bool active)
    : operation_(operation), active_(active) {
    if (active_) {
        label_ = std::move(label);
        start_ = last_ = Clock::now();
    }
}

ExportTimer::~ExportTimer() {
    if (active_) finish();
}

void ExportTimer::mark(const char* step) {
    if (!active_) return;
    auto now = Clock::now();
    steps_.push_back({step, micros_between(last_, now)});
    last_ = now;
}

void ExportTimer::finish() {
    if (!active_) return;
    // Cleared first, so a second finish or the destructor writes nothing more.
    active_ = false;
    // The total runs up to now, so it also covers time after the last mark and can exceed the sum
    // of the steps.
    std::string line = format_line(operation_, label_, micros_between(start_, Clock::now()), steps_);
    // One write so that lines of parallel exports never mix; failures are of no concern.
    ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    (void)n;
}

std::string ExportTimer::format_line(const char* operation, const std::string& label, uint64_t total_micros,
                                     const std::vector<Step>& steps) {
    std::string line = fmt::format("[vrl-timing] {} ({}) total={:.1f}ms", operation, label,
                                   static_cast<double>(total_micros) / 1000.0);
    // Microseconds are shown as milliseconds with one decimal: 1234567 becomes 1234.6ms.
    for (const Step& s : steps) line += fmt::format(" {}={:.1f}ms", s.name, static_cast<double>(s.micros) / 1000.0);
    line += '\n';
    return line;
}

}  // namespace vrl::commands
