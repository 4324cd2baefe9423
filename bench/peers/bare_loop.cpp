// peers-bare-loop: the check loop with no check, the floor of the check-throughput figures.

#include <cstdint>

#include "check_loop.hpp"

int main() {
    flatland::bench::run_check_loop("bare", [](std::int64_t, std::int64_t) {});
}
