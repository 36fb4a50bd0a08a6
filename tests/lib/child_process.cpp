/*
 * Starts other programs for tests with a chosen environment. One entry point captures standard
 * output through a pipe, applies optional limits and a deadline, then reaps the child and reports
 * how it ended. The other only starts the child with its output going to a file and returns the
 * pid, so waiting for it is left to the caller. Both build the argument and environment arrays
 * before fork, so that the child need not allocate memory.
 */
#include "lib/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace vrl::test {

namespace {

// The result points into the strings of argv, which must outlive it; execve needs the null at the
// end.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& a : argv) out.push_back(const_cast<char*>(a.c_str()));
    out.push_back(nullptr);
    return out;
}

// This process's environment with the given entries set, for execve (no setenv after fork).
struct Environment {
    std::vector<std::string> entries;
    std::vector<char*> pointers;
    explicit Environment(const std::vector<std::pair<std::string, std::string>>& set) {
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            bool replaced = false;
            // Whole names are compared, so setting PATH leaves an entry such as PATH_X alone.
            for (const auto& kv : set) replaced = replaced || kv.first == key;
            if (!replaced) entries.push_back(std::move(entry));
        }
        for (const auto& [k, v] : set) entries.push_back(k + "=" + v);
        // Pointers are taken only once entries is complete, since growing the vector could move
        // the strings.
        for (auto& e : entries) pointers.push_back(e.data());
        pointers.push_back(nullptr);
    }
};

}  // namespace

std::string vrl_invoke_path() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vrl-invoke").string();
}

bool under_address_sanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

ChildRun run_child(const std::vector<std::string>& argv, const ChildOptions& options) {
    ChildRun r;
    int pipe_fd[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copy dup2 makes
    // as standard output stays open.
    if (::pipe2(pipe_fd, O_CLOEXEC) != 0) return r;
    std::vector<char*> args = c_argv(argv);
    Environment env(options.env);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fd[0]);
        ::close(pipe_fd[1]);
        return r;
    }
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec (the parent may have threads).
        ::dup2(pipe_fd[1], STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        if (options.file_size_cap != 0) {
            // Ignored, so that a write beyond the cap fails with EFBIG instead of ending the child.
            struct sigaction ign {};
            // An ignored signal stays ignored across exec, whereas a handler would be reset.
            ign.sa_handler = SIG_IGN;
            ::sigaction(SIGXFSZ, &ign, nullptr);
            rlimit lim{options.file_size_cap, options.file_size_cap};
            ::setrlimit(RLIMIT_FSIZE, &lim);
        }
        if (options.address_space_cap != 0) {
            rlimit lim{options.address_space_cap, options.address_space_cap};
            ::setrlimit(RLIMIT_AS, &lim);
        }
        ::execve(args[0], args.data(), env.pointers.data());
        ::_exit(127);
    }
    // Means that fork worked; a failed exec appears as exit code 127. The parent must then close
    // its write end, or read would never report end of file.
    r.started = true;
    ::close(pipe_fd[1]);
    const auto deadline = start + std::chrono::duration<double>(options.timeout_seconds);
    char buf[65536];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd p{pipe_fd[0], POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        // A poll timeout goes back to the deadline check, which does the killing.
        if (n <= 0) continue;
        const ssize_t got = ::read(pipe_fd[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        // End of file comes when the last copy of the write end is closed.
        if (got <= 0) break;
        r.out.append(buf, static_cast<size_t>(got));
    }
    ::close(pipe_fd[0]);
    int status = 0;
    rusage usage{};
    // Reaps the child, also after a kill, and gets the resource usage of this child alone.
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Linux gives ru_maxrss in KiB.
    r.max_rss_kib = static_cast<uint64_t>(usage.ru_maxrss);
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    // After a timeout kill this is normally SIGKILL, and exit_code keeps its initial value.
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

int spawn_child(const std::vector<std::string>& argv, const std::string& out_path,
                const std::vector<std::pair<std::string, std::string>>& env) {
    std::vector<char*> args = c_argv(argv);
    Environment environment(env);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) ::dup2(out, STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) ::dup2(null, STDERR_FILENO);
        ::execve(args[0], args.data(), environment.pointers.data());
        ::_exit(127);
    }
    // The parent gets the child's pid, or -1 if fork failed.
    return pid;
}

}  // namespace vrl::test
