/*
 * Hands the indices of one batch to a fixed set of threads and limits how much memory their jobs
 * claim together. run publishes the function and the count under the mutex and raises the
 * generation; the threads in loop wake, claim indices until none is left, and the last to finish
 * wakes run. MemoryGate has its own lock, and each successful acquire needs a matching release.
 */
#include "commands/batch_pool.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>

namespace vrl::commands {

std::string batch_thread_name(size_t index) { return fmt::format("vrl-batch-{}", index); }

size_t batch_pool_size() {
    unsigned p = std::thread::hardware_concurrency();
    return p > 1 ? p - 1 : 1;
}

// The threads get the raw pool pointer, which stays valid because the pool lives on the heap and
// moving the unique_ptr does not move it. A request for 0 threads starts one.
model::Result<std::unique_ptr<BatchPool>> BatchPool::create(size_t threads) {
    std::unique_ptr<BatchPool> pool(new BatchPool());
    try {
        for (size_t i = 0; i < std::max<size_t>(threads, 1); ++i)
            pool->threads_.emplace_back([p = pool.get(), i] { p->loop(i); });
    } catch (const std::exception& e) {
        return model::err(e.what());  // the destructor joins the threads already started
    }
    return pool;
}

BatchPool::~BatchPool() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void BatchPool::loop(size_t index) {
    pthread_setname_np(pthread_self(), batch_thread_name(index).c_str());
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || (generation_ != seen && next_ < n_); });
        if (stop_) return;
        // Indices are claimed under the lock, so no two threads get the same one, and the lock is
        // dropped while fn runs. busy_ rises before the unlock, or run could see an empty list and
        // return while a job is still working.
        while (next_ < n_) {
            size_t i = next_++;
            ++busy_;
            const auto* fn = fn_;
            lock.unlock();
            try {
                (*fn)(i);
            } catch (...) {
                std::lock_guard g(mutex_);
                if (!failure_) failure_ = std::current_exception();
            }
            lock.lock();
            --busy_;
        }
        seen = generation_;
        if (busy_ == 0) done_.notify_all();
    }
}

void BatchPool::run(size_t n, const std::function<void(size_t)>& fn) {
    std::unique_lock lock(mutex_);
    fn_ = &fn;
    n_ = n;
    next_ = 0;
    failure_ = nullptr;
    ++generation_;
    wake_.notify_all();
    done_.wait(lock, [&] { return next_ >= n_ && busy_ == 0; });
    fn_ = nullptr;
    n_ = 0;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

namespace {

uint64_t read_meminfo_available() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    uint64_t value = 0;
    std::string unit;
    while (in >> key >> value) {
        std::getline(in, unit);
        if (key == "MemAvailable:") return value * 1024;
    }
    return 0;
}

// cgroup v2: what is left under memory.max, or none when unlimited or unknown.
uint64_t read_cgroup_headroom() {
    std::ifstream max_in("/sys/fs/cgroup/memory.max"), cur_in("/sys/fs/cgroup/memory.current");
    std::string max_text;
    uint64_t current = 0;
    if (!(max_in >> max_text) || max_text == "max" || !(cur_in >> current)) return 0;
    uint64_t limit = 0;
    try {
        limit = std::stoull(max_text);
    } catch (...) {
        return 0;
    }
    // 0 already means that no limit is known, so a used-up limit is reported as 1.
    return limit > current ? limit - current : 1;
}

}  // namespace

uint64_t available_memory_bytes() {
    uint64_t avail = read_meminfo_available();
    uint64_t cg = read_cgroup_headroom();
    if (cg != 0 && (avail == 0 || cg < avail)) avail = cg;
    return avail;
}

// Tickets are served in order, so a large job at the front holds back later small ones instead of
// being overtaken. With a budget of 100, a request of 250 is granted 100 and enters only when
// nothing is in use. Giving up also moves serving_ on, or the tickets behind would wait forever.
bool MemoryGate::acquire(uint64_t bytes, uint64_t& granted, const std::function<bool()>& give_up) {
    granted = std::min(bytes, budget_);
    std::unique_lock lock(mutex_);
    const uint64_t ticket = next_ticket_++;
    for (;;) {
        if (ticket == serving_) {
            if (give_up && give_up()) {
                ++serving_;
                cv_.notify_all();
                return false;
            }
            if (in_use_ + granted <= budget_) {
                in_use_ += granted;
                ++serving_;
                cv_.notify_all();
                return true;
            }
        }
        // Wake now and then to look at give_up (the batch's cancel flag).
        cv_.wait_for(lock, std::chrono::milliseconds(50));
    }
}

void MemoryGate::release(uint64_t granted) {
    {
        std::lock_guard lock(mutex_);
        in_use_ -= std::min(granted, in_use_);
    }
    cv_.notify_all();
}

}  // namespace vrl::commands
