/*
 * Sends bytes to C stdout and turns short writes and failed flushes into IoError. Both operations
 * zero errno first, because stdio need not set it on failure: a value that is still zero is then
 * reported as EIO, not as an older call's error.
 */
#include "console/stdio_console_output.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "io_error.hpp"

namespace flatland::harness::detail {

namespace {

// Clears the stream's error flag so that a later write is tried afresh.
[[noreturn]] void throw_stdout_error(int error_number) {
    std::clearerr(stdout);
    throw IoError::from_errno(error_number != 0 ? error_number : EIO);
}

}  // namespace

bool StdioConsoleOutput::is_terminal() const {
    return ::isatty(::fileno(stdout)) == 1;
}

void StdioConsoleOutput::write(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
        throw_stdout_error(errno);
    }
}

void StdioConsoleOutput::flush() {
    errno = 0;
    if (std::fflush(stdout) != 0) {
        throw_stdout_error(errno);
    }
}

}  // namespace flatland::harness::detail
