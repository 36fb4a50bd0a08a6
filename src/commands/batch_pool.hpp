#pragma once
// The batch's own thread pool and the memory gate that keeps parallel jobs within memory.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/result.hpp"

namespace vrl::commands {

// "vrl-batch-{}" with the pool thread's index, counted from 0.
std::string batch_thread_name(size_t index);

// max(1, logical processors - 1): one processor stays with the window and the page.
size_t batch_pool_size();

// Named threads that work through indexed jobs; lives for one batch.
class BatchPool {
public:
    // The error is the reason a thread could not be started.
    static model::Result<std::unique_ptr<BatchPool>> create(size_t threads);
    ~BatchPool();
    BatchPool(const BatchPool&) = delete;
    BatchPool& operator=(const BatchPool&) = delete;

    size_t size() const { return threads_.size(); }
    // Runs fn(i) for every i in [0, n), taken in list order by whichever thread is free,
    // and returns when all have ended. A throwing fn is rethrown here after the others end.
    void run(size_t n, const std::function<void(size_t)>& fn);

private:
    BatchPool() = default;
    void loop(size_t index);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(size_t)>* fn_ = nullptr;
    size_t n_ = 0, next_ = 0, busy_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
    std::exception_ptr failure_;
};

// Memory the batch may plan with: what the system reports available, within a cgroup limit.
uint64_t available_memory_bytes();

// Admits jobs in arrival order while their estimated bytes fit the budget together.
// A job larger than the whole budget is admitted alone.
class MemoryGate {
public:
    explicit MemoryGate(uint64_t budget) : budget_(budget) {}
    // Blocks until admitted (true) or until `give_up` says so while waiting (false).
    // The amount admitted is returned through `granted` and must be given back by release.
    bool acquire(uint64_t bytes, uint64_t& granted, const std::function<bool()>& give_up);
    void release(uint64_t granted);
    uint64_t budget() const { return budget_; }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    uint64_t budget_;
    uint64_t in_use_ = 0;
    uint64_t next_ticket_ = 0, serving_ = 0;
};

}  // namespace vrl::commands
