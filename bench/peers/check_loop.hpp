#pragma once

// The loop of the check-throughput programs, the same in each: `iterations` passing equality
// checks of values the optimiser cannot see through, timed on the steady clock, with the time
// per check written where run_peers_bench.sh reads it.
//   FLATLAND_PEERS_ITERATIONS  loop length (default 10,000,000)
//   FLATLAND_PEERS_RESULTS     file that gets a line "<label> <ns per check>" per loop; without
//                              it the line goes to standard output

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace flatland::bench {

// The value must be computed into a register, and is unknown to the optimiser afterwards: the
// comparison of two such values cannot be folded, and a loop with no check is not deleted.
template <class T>
[[gnu::always_inline]] inline void opaque(T& value) {
    asm volatile("" : "+r"(value));
}

inline std::int64_t check_loop_iterations() {
    const char* text = std::getenv("FLATLAND_PEERS_ITERATIONS");
    if (text == nullptr) {
        return 10'000'000;
    }
    char* end = nullptr;
    const long long iterations = std::strtoll(text, &end, 10);
    if (*text == '\0' || *end != '\0' || iterations <= 0) {
        std::fprintf(stderr, "bad value for FLATLAND_PEERS_ITERATIONS: '%s'\n", text);
        std::exit(2);
    }
    return iterations;
}

inline void report_check_loop(const char* label, std::int64_t iterations,
                              std::chrono::steady_clock::duration elapsed) {
    const double nanoseconds =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        static_cast<double>(iterations);
    const char* path = std::getenv("FLATLAND_PEERS_RESULTS");
    std::FILE* out = path != nullptr ? std::fopen(path, "a") : stdout;
    if (out == nullptr) {
        std::perror(path);
        std::exit(2);
    }
    std::fprintf(out, "%s %.4f\n", label, nanoseconds);
    if (out != stdout) {
        std::fclose(out);
    }
}

// `check(left, right)` is the loop's body: a framework's check, maybe inside a context, or
// nothing for the bare loop. Not inlined, so that every program's loop is a function of its own.
template <class Check>
[[gnu::noinline]] void run_check_loop(const char* label, Check check) {
    const std::int64_t iterations = check_loop_iterations();
    const auto started = std::chrono::steady_clock::now();
    for (std::int64_t i = 0; i < iterations; ++i) {
        std::int64_t left = i * 3;
        std::int64_t right = left;
        opaque(left);
        opaque(right);
        check(left, right);
    }
    report_check_loop(label, iterations, std::chrono::steady_clock::now() - started);
}

}  // namespace flatland::bench
