#include "driver/process_exit.hpp"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace flatland::harness::detail {

void exit_process_now(int status) noexcept {
    try {
        std::cout.flush();
        std::cerr.flush();
    } catch (...) {
        // Ending anyway; a stream that cannot be written has nothing more to say.
    }
    std::fflush(nullptr);
    ::_exit(status);
}

}  // namespace flatland::harness::detail
