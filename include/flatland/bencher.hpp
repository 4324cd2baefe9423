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
#include <type_traits>
#include <vector>

namespace flatland::harness {

// Figures of one benchmark, in nanoseconds per iteration.
struct BenchFigures {
    double median_ns = 0;
    double min_ns = 0;
    double max_ns = 0;
    std::uint64_t mb_per_second = 0;  // 0: no throughput measured
};

class Bencher {
  public:
    // Measure: time the body over many iterations. Once: run it a single time, as a test,
    // when benchmarks are not run as benchmarks.
    enum class Mode { Measure, Once };

    explicit Bencher(Mode mode = Mode::Measure) : mode_(mode) {}

    // Bytes processed by one iteration; with 0 no throughput is reported.
    std::uint64_t bytes = 0;

    template <class Body>
    void iter(Body&& body) {
        if (mode_ == Mode::Once) {
            run_once(body);
            return;
        }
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
            samples_ns_.push_back(static_cast<double>(elapsed.count()) /
                                  static_cast<double>(batch));
        }
    }

    // Median, minimum and maximum of the samples, and MB/s when `bytes` is set. All zero when
    // nothing was measured.
    BenchFigures figures() const;

    // Nanoseconds per iteration of each sample taken by the last iter().
    const std::vector<double>& samples_ns() const noexcept { return samples_ns_; }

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
            run_once(body);
        }
        return Clock::now() - start;
    }

    template <class Body>
    static void run_once(Body& body) {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
        } else {
            keep(body());
        }
    }

    template <class T>
    static void keep(T&& value) {
        asm volatile("" : : "r,m"(value) : "memory");
    }

    Mode mode_;
    std::vector<double> samples_ns_;
};

}  // namespace flatland::harness
