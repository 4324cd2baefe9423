// named-thread-floor: what a parallel run cannot go below while every test gets a new named
// thread: FLATLAND_BENCH_COUNT threads with the harness's stack size, each naming itself and
// ending at once, two alive at a time, each joined. No test, no report.

#include <pthread.h>

#include <array>
#include <cstdlib>

#include "bench_table.hpp"

namespace {

void* name_and_end(void*) {
    ::pthread_setname_np(::pthread_self(), "trivial~t0042");
    return nullptr;
}

}  // namespace

int main() {
    const flatland::bench::BenchTable table = flatland::bench::bench_table_from_environment();
    constexpr std::size_t at_once = 2;
    constexpr std::size_t stack_size = std::size_t{2} * 1024 * 1024;
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setstacksize(&attributes, stack_size);
    std::array<pthread_t, at_once> threads{};
    for (std::size_t started = 0; started < table.count;) {
        std::size_t running = 0;
        for (; running < at_once && started < table.count; ++running, ++started) {
            if (::pthread_create(&threads[running], &attributes, name_and_end, nullptr) != 0) {
                return EXIT_FAILURE;
            }
        }
        for (std::size_t i = 0; i < running; ++i) {
            ::pthread_join(threads[i], nullptr);
        }
    }
    ::pthread_attr_destroy(&attributes);
    return EXIT_SUCCESS;
}
