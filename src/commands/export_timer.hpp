#pragma once
// Optional per-export timing line on standard error, switched on by VRL_EXPORT_TIMING.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace vrl::commands {

// Whether a value of VRL_EXPORT_TIMING switches the log on: "1", "true", "TRUE" or "yes" exactly.
bool export_timing_value_on(const char* value);

// The switch, read from the environment on the first call only and kept for the process.
bool read_export_timing_switch();

// One per pipeline run. When inactive every operation is a flag test.
class ExportTimer {
public:
    // `operation` must outlive the timer (a literal). `active` defaults to the process switch.
    ExportTimer(const char* operation, std::string label);
    ExportTimer(const char* operation, std::string label, bool active);
    ~ExportTimer();  // finishes if still active
    ExportTimer(const ExportTimer&) = delete;
    ExportTimer& operator=(const ExportTimer&) = delete;

    // Ends a step: its duration runs from the previous mark (or the start). `step` is a literal.
    void mark(const char* step);
    // Writes the line once, with one write to standard error, and deactivates the timer.
    void finish();

    bool active() const { return active_; }

    // "[vrl-timing] op (label) total=X.Xms step=Y.Yms...\n"
    struct Step {
        const char* name;
        uint64_t micros;
    };
    static std::string format_line(const char* operation, const std::string& label, uint64_t total_micros,
                                   const std::vector<Step>& steps);

private:
    using Clock = std::chrono::steady_clock;
    const char* operation_;
    std::string label_;
    std::vector<Step> steps_;
    Clock::time_point start_{};
    Clock::time_point last_{};
    bool active_;
};

}  // namespace vrl::commands
