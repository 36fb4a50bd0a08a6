/*
 * Exercises the batch thread pool and the memory gate with real threads: job indices run once, a
 * throwing job does not cut the run short, and admitted jobs share one budget. The gate reports a
 * granted amount, and that amount, not the requested one, is what a job gives back.
 */
#include "commands/batch_pool.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>

using namespace vrl::commands;

TEST(BatchPool, NamedThreadsRunEveryJobOnceAndRethrowAfterTheRest) {
    EXPECT_EQ(batch_thread_name(0), "vrl-batch-0");
    EXPECT_EQ(batch_thread_name(13), "vrl-batch-13");
    EXPECT_GE(batch_pool_size(), 1u);
    // On a single core 1 - 1 is 0, which the maximum raises to one thread.
    EXPECT_EQ(batch_pool_size(), std::max(1u, std::thread::hardware_concurrency() - 1));

    auto pool = BatchPool::create(3);
    ASSERT_TRUE(pool.ok());
    EXPECT_EQ((*pool)->size(), 3u);

    std::mutex m;
    std::set<std::string> names;
    std::vector<int> hits(50, 0);
    (*pool)->run(hits.size(), [&](size_t i) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard lock(m);
        names.insert(name);
        ++hits[i];
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    });
    for (int h : hits) EXPECT_EQ(h, 1);
    for (const auto& n : names) EXPECT_TRUE(n == "vrl-batch-0" || n == "vrl-batch-1" || n == "vrl-batch-2") << n;

    // A job that throws does not stop the others; the failure comes back after all ended.
    std::atomic<int> ran{0};
    // Job 2 counts itself before it throws, so the total reaches 10 only if the other nine ran as
    // well.
    EXPECT_THROW((*pool)->run(10,
                              [&](size_t i) {
                                  ++ran;
                                  if (i == 2) throw std::runtime_error("x");
                              }),
                 std::runtime_error);
    EXPECT_EQ(ran.load(), 10);
    // The pool stays usable; an empty run returns at once.
    (*pool)->run(0, [](size_t) { FAIL(); });
    ran = 0;
    (*pool)->run(4, [&](size_t) { ++ran; });
    EXPECT_EQ(ran.load(), 4);
}

TEST(MemoryGate, KeepsAdmittedJobsWithinTheBudgetAndAdmitsAnOversizedJobAlone) {
    MemoryGate gate(100);
    auto pool = BatchPool::create(6);
    ASSERT_TRUE(pool.ok());
    std::atomic<uint64_t> in_use{0}, peak{0};
    std::atomic<int> peak_jobs{0}, jobs{0};
    // 40 + 40 fits into 100, a third 40 does not. 500 cannot fit as asked, so its grant has to be
    // smaller for the peak to stay within 100.
    const uint64_t sizes[] = {40, 40, 40, 500, 10, 10, 10, 10, 60, 30};
    (*pool)->run(std::size(sizes), [&](size_t i) {
        uint64_t granted = 0;
        ASSERT_TRUE(gate.acquire(sizes[i], granted, {}));
        uint64_t now = in_use += granted;
        int j = ++jobs;
        uint64_t p = peak.load();
        // A failed exchange reloads p, so the loop ends once the stored peak is at least now.
        while (now > p && !peak.compare_exchange_weak(p, now)) {
        }
        int pj = peak_jobs.load();
        while (j > pj && !peak_jobs.compare_exchange_weak(pj, j)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The counters drop before the release; otherwise a job admitted by it could add its share
        // first and push the measured sum over 100.
        --jobs;
        in_use -= granted;
        gate.release(granted);
    });
    EXPECT_LE(peak.load(), 100u);
    EXPECT_GT(peak_jobs.load(), 1);  // small jobs still run side by side
}

TEST(MemoryGate, WaitingJobsGiveUpWhenAsked) {
    MemoryGate gate(100);
    uint64_t big = 0;
    ASSERT_TRUE(gate.acquire(100, big, {}));
    std::atomic<bool> cancel{false};
    std::thread waiter([&] {
        uint64_t g = 0;
        // The test only sets the flag and signals nobody, so acquire has to consult the callback
        // by itself while it waits.
        EXPECT_FALSE(gate.acquire(50, g, [&] { return cancel.load(); }));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel = true;
    waiter.join();
    gate.release(big);
    uint64_t g = 0;
    EXPECT_TRUE(gate.acquire(100, g, {}));  // the queue moved on past the one that gave up
}

TEST(MemoryGate, AvailableMemoryIsReported) { EXPECT_GT(available_memory_bytes(), 0u); }
