#pragma once
// Runs a program (as a rule the developer tool vrl-invoke) as a child process, optionally under
// an address-space cap, and reports how it ended, what it printed, its time and its peak memory.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vrl::test {

struct ChildOptions {
    uint64_t address_space_cap = 0;  // RLIMIT_AS in bytes; 0 for none
    uint64_t file_size_cap = 0;      // RLIMIT_FSIZE in bytes (`ulimit -f`), SIGXFSZ ignored; 0 for none
    double timeout_seconds = 30;     // killed with SIGKILL after this long
    std::vector<std::pair<std::string, std::string>> env;  // set in the child only
};

struct ChildRun {
    bool started = false;
    bool timed_out = false;
    int exit_code = -1;  // -1 when ended by a signal
    int signal = 0;
    std::string out;     // standard output
    double seconds = 0;  // wall time
    uint64_t max_rss_kib = 0;
};

// The developer tool beside the test binary.
std::string vrl_invoke_path();

ChildRun run_child(const std::vector<std::string>& argv, const ChildOptions& options = {});

// Starts a child and returns its pid without waiting (standard output goes to `out_path`).
int spawn_child(const std::vector<std::string>& argv, const std::string& out_path,
                const std::vector<std::pair<std::string, std::string>>& env = {});

// True when the tests run under AddressSanitizer, which cannot run under an address-space cap.
bool under_address_sanitizer();

}  // namespace vrl::test
