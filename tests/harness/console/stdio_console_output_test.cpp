/*
 * Checks the output that writes to the process's standard output through stdio. Both tests point
 * stdout elsewhere for a short scope, once at a device that is full and once at a temporary file,
 * and look at the results after stdout is restored.
 */
#include "console/stdio_console_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "io_error.hpp"
#include "support/redirected_stdout.hpp"

namespace flatland::harness::detail {
namespace {

using flatland::testing::RedirectedStdout;

TEST(StdioConsoleOutput, AFullDeviceIsAnIoErrorAndTheNextWriteIsTriedAgain) {
    StdioConsoleOutput output;
    std::string diagnostic;
    bool failed_again = false;
    bool ferror_cleared = false;
    // Starts as true, so that the check below passes only if is_terminal() returned false.
    bool terminal = true;
    // On Linux, writes to this device fail with ENOSPC.
    const int full_device = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full_device, 0);
    {
        // Results are only stored inside this scope; a failure message printed here would go to
        // the full device.
        const RedirectedStdout full(full_device);
        terminal = output.is_terminal();
        try {
            output.write("report text");
            // Stdio may hold the text in its buffer, so the error can appear as late as the flush.
            output.flush();
        } catch (const IoError& error) {
            diagnostic = error.diagnostic();
        }
        ferror_cleared = std::ferror(stdout) == 0;
        try {
            output.write("more");
            output.flush();
        } catch (const IoError&) {
            failed_again = true;
        }
    }
    ::close(full_device);
    EXPECT_FALSE(terminal);
    EXPECT_NE(diagnostic.find("(os error 28, ENOSPC)"), std::string::npos) << diagnostic;
    EXPECT_TRUE(ferror_cleared);
    // Every later attempt reports its own failure.
    EXPECT_TRUE(failed_again);
}

TEST(StdioConsoleOutput, WritesGoThroughStdio) {
    StdioConsoleOutput output;
    std::FILE* capture = std::tmpfile();
    ASSERT_NE(capture, nullptr);
    {
        // Empties the buffer first, or earlier text would end up in the capture.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(capture), STDOUT_FILENO);
        std::fputs("before ", stdout);
        output.write("channel");
        std::fputs(" after", stdout);
        // Must come before stdout is restored, or the buffered text would miss the capture.
        output.flush();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    std::rewind(capture);
    char buffer[64] = {};
    const std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, capture);
    std::fclose(capture);
    EXPECT_EQ(std::string(buffer, size), "before channel after");
}

}  // namespace
}  // namespace flatland::harness::detail
