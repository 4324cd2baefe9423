#pragma once

// The timing loop behind benchmark entries: a benchmark function receives a Bencher and hands
// it the code to measure.
//
//     void bench_sum(flatland::harness::Bencher& b) {
//         b.bytes = 4096;                      // optional: bytes handled per iteration
//         b.iter([] { return sum(data); });    // the result is kept from being optimised away
//     }

#include <chrono>
#include <cstdint>
#include <vector>

#include "runner/outcome.hpp"

namespace flatland::harness {

class Bencher {
public:
    // Bytes processed by one iteration; with 0 no throughput is reported.
    std::uint64_t bytes = 0;

    template <class Body>
    void iter(Body&& body) {
        std::uint64_t batch = 1;
        // Grow the batch until one sample takes long enough to time reliably.
        while (batch < (std::uint64_t{1} << 40) && time_batch(body, batch) < min_sample_time) {
            batch *= 2;
        }
        samples_ns_.clear();
        const auto started = Clock::now();
        while (samples_ns_.size() < min_samples ||
               (samples_ns_.size() < max_samples && Clock::now() - started < target_time)) {
            const auto elapsed = time_batch(body, batch);
            samples_ns_.push_back(static_cast<double>(elapsed.count()) / static_cast<double>(batch));
        }
    }

    // Median, minimum and maximum of the samples, and MB/s when `bytes` is set.
    BenchFigures figures() const;

private:
    using Clock = std::chrono::steady_clock;
    static constexpr auto min_sample_time = std::chrono::microseconds(500);
    static constexpr auto target_time = std::chrono::milliseconds(300);
    static constexpr std::size_t min_samples = 5;
    static constexpr std::size_t max_samples = 100;

    template <class Body>
    static std::chrono::nanoseconds time_batch(Body& body, std::uint64_t batch) {
        const auto start = Clock::now();
        for (std::uint64_t i = 0; i < batch; ++i) {
            keep(body());
        }
        return Clock::now() - start;
    }

    template <class T>
    static void keep(T&& value) {
        asm volatile("" : : "r,m"(value) : "memory");
    }
    static void keep() {}

    std::vector<double> samples_ns_;
};

}  // namespace flatland::harness
