#pragma once
// Collects the one answer (and the events) of a dispatched call, for tests.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/command_table.hpp"

namespace vrl::test {

class CallWaiter {
public:
    vrl::lib::Responder responder() {
        return [this](vrl::lib::Answer a) {
            std::lock_guard lock(m_);
            ++count_;
            answer_ = std::move(a);
            cv_.notify_all();
        };
    }
    // Waits up to `timeout` for the answer; fails the wait by returning none.
    std::optional<vrl::lib::Answer> wait(std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        std::unique_lock lock(m_);
        if (!cv_.wait_for(lock, timeout, [&] { return answer_.has_value(); })) return std::nullopt;
        return answer_;
    }
    bool answered() {
        std::lock_guard lock(m_);
        return answer_.has_value();
    }
    int count() {
        std::lock_guard lock(m_);
        return count_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::optional<vrl::lib::Answer> answer_;
    int count_ = 0;
};

// Records events in the order emitted, from any thread.
class EventLog {
public:
    vrl::lib::EventSink sink() {
        return [this](const std::string& name, const std::string& payload) {
            std::lock_guard lock(m_);
            events_.emplace_back(name, payload);
        };
    }
    std::vector<std::pair<std::string, std::string>> events() {
        std::lock_guard lock(m_);
        return events_;
    }

private:
    std::mutex m_;
    std::vector<std::pair<std::string, std::string>> events_;
};

}  // namespace vrl::test
