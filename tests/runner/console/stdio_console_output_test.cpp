/*
 * Checks the console output against the process's real standard output by swapping file descriptor
 * 1 under it. One test sends the text to a device that is always full and looks at the error
 * raised; the other collects it in a temporary file and looks at the order. Both flush before each
 * swap, since text still in stdio's buffer goes to whichever file the descriptor names when it is
 * flushed.
 */
#include "runner/console/stdio_console_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "runner/io_error.hpp"

namespace flatland::harness::detail {
namespace {

// Points file descriptor 1 at another file for the lifetime of the object.
class RedirectedStdout {
  public:
    explicit RedirectedStdout(const char* path) {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int target = ::open(path, O_WRONLY);
        ::dup2(target, STDOUT_FILENO);
        ::close(target);
    }
    ~RedirectedStdout() {
        // Flushed while the descriptor still names the other file, or leftover text would reach
        // the real output. That flush can fail too, so the error flag is cleared after it.
        std::fflush(stdout);
        std::clearerr(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;

  private:
    int saved_;
};

TEST(StdioConsoleOutput, AFullDeviceIsAnIoErrorAndTheNextWriteIsTriedAgain) {
    // Results are kept in locals and checked after the scope, because gtest prints its failures to
    // standard output, which is redirected inside it.
    StdioConsoleOutput output;
    std::string diagnostic;
    bool failed_again = false;
    bool ferror_cleared = false;
    bool terminal = true;
    {
        RedirectedStdout full("/dev/full");
        terminal = output.is_terminal();
        try {
            output.write("report text");
            output.flush();
        } catch (const IoError& error) {
            diagnostic = error.diagnostic();
        }
        // Read before the second write, so it shows the state the first failure left.
        ferror_cleared = std::ferror(stdout) == 0;
        try {
            output.write("more");
            output.flush();
        } catch (const IoError&) {
            failed_again = true;
        }
    }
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
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        ::dup2(::fileno(capture), STDOUT_FILENO);
        // Direct stdio writes on both sides show that all three pieces share one buffer and keep
        // their order.
        std::fputs("before ", stdout);
        output.write("channel");
        std::fputs(" after", stdout);
        output.flush();
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    }
    // The duplicated descriptor shares the file's offset, which the writes moved to the end.
    std::rewind(capture);
    char buffer[64] = {};
    const std::size_t size = std::fread(buffer, 1, sizeof buffer - 1, capture);
    std::fclose(capture);
    EXPECT_EQ(std::string(buffer, size), "before channel after");
}

}  // namespace
}  // namespace flatland::harness::detail
