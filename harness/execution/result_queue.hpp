#pragma once

// Where finished tests meet the main thread: many test threads put, the main thread takes.
// Held by shared ownership, since a test thread left running by a failed report may outlive the
// run that started it.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// A finished test and its position in the run order, which identifies it among running tests.
struct QueuedResult {
    std::size_t position = 0;
    FinishedTest result;
};

class ResultQueue {
  public:
    using Clock = std::chrono::steady_clock;

    void put(QueuedResult result) {
        {
            const std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
        }
        arrived_.notify_one();
    }

    // Blocks until a result is there.
    QueuedResult take() {
        std::unique_lock lock(mutex_);
        arrived_.wait(lock, [this] { return !results_.empty(); });
        return pop_front();
    }

    // Waits at most until `deadline` (not at all once it has passed).
    std::optional<QueuedResult> take_until(Clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!arrived_.wait_until(lock, deadline, [this] { return !results_.empty(); })) {
            return std::nullopt;
        }
        return pop_front();
    }

  private:
    QueuedResult pop_front() {
        QueuedResult front = std::move(results_.front());
        results_.pop_front();
        return front;
    }

    std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<QueuedResult> results_;
};

}  // namespace flatland::harness::detail
