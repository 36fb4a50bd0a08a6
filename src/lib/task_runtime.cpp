#include "lib/task_runtime.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace vrl::lib {
namespace {

class TaskRuntime {
public:
    // Tasks only read arguments, wait on the network or load image headers; a few threads
    // beyond the core count keep a slow update check from holding up image loading.
    TaskRuntime() {
        unsigned n = std::max(4u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < n; ++i) {
            try {
                threads_.emplace_back([this] { loop(); });
            } catch (...) {
                break;  // run with the threads we have
            }
        }
        for (auto& t : threads_) t.detach();  // the runtime lives as long as the process
    }

    bool post(std::function<void()>& task) {
        if (threads_.empty()) return false;
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        cv_.notify_one();
        return true;
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [this] { return !queue_.empty(); });
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();  // tasks catch their own failures
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    std::vector<std::thread> threads_;
};

TaskRuntime& runtime() {
    static TaskRuntime* rt = new TaskRuntime();  // never destroyed: threads may still run at exit
    return *rt;
}

std::mutex starter_mutex;
WorkerStarter& current_starter() {
    static WorkerStarter s;
    return s;
}

}  // namespace

void post_task(std::function<void()> task) {
    if (!runtime().post(task)) task();
}

void start_worker_thread(std::function<void()> fn) {
    WorkerStarter starter;
    {
        std::lock_guard lock(starter_mutex);
        starter = current_starter();
    }
    if (starter) {
        starter(std::move(fn));
        return;
    }
    std::thread(std::move(fn)).detach();
}

ScopedWorkerStarter::ScopedWorkerStarter(WorkerStarter starter) {
    std::lock_guard lock(starter_mutex);
    previous_ = std::exchange(current_starter(), std::move(starter));
}

ScopedWorkerStarter::~ScopedWorkerStarter() {
    std::lock_guard lock(starter_mutex);
    current_starter() = std::move(previous_);
}

}  // namespace vrl::lib
