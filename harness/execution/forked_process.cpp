#include "execution/forked_process.hpp"

#include <unistd.h>

#include <string>

#include "descriptor_write.hpp"

namespace flatland::harness::detail {

void end_forked_process(std::string_view test_name, const TestEnding& ending) noexcept {
    const int status = ending.returned_normally ? 0 : forked_failure_status;
    try {
        std::string line = "a process forked by test '";
        line += test_name;
        if (ending.returned_normally) {
            line += "' returned from it and ends with status 0\n";
        } else {
            line += "' failed in it and ends with status " + std::to_string(status) + ": ";
            line += ending.failure_text.value_or("test failed");
            line += '\n';
        }
        // Straight to the descriptor: the standard streams may route into the test's capture,
        // which the child's copy of it would keep to itself.
        static_cast<void>(write_all(STDERR_FILENO, line));
    } catch (...) {
        // Out of memory: the status still tells.
    }
    ::_exit(status);
}

}  // namespace flatland::harness::detail
