#pragma once
// The shell's task runtime (a fixed set of threads for the page's asynchronous commands) and
// the start of one-per-call worker threads.
#include <functional>

namespace vrl::lib {

// Runs `task` on a runtime thread. When no runtime thread could ever be started the task runs
// on the caller's thread, so that a call is still answered.
void post_task(std::function<void()> task);

// Starts `fn` on a new detached thread with the platform's default stack size.
// Throws std::system_error when the thread cannot be started.
void start_worker_thread(std::function<void()> fn);

// Test seam: while alive, worker threads are started through `starter` instead.
using WorkerStarter = std::function<void(std::function<void()>)>;
class ScopedWorkerStarter {
public:
    explicit ScopedWorkerStarter(WorkerStarter starter);
    ~ScopedWorkerStarter();
    ScopedWorkerStarter(const ScopedWorkerStarter&) = delete;
    ScopedWorkerStarter& operator=(const ScopedWorkerStarter&) = delete;

private:
    WorkerStarter previous_;
};

}  // namespace vrl::lib
