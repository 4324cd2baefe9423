// How many tests may run at once, and whether the reports colour their words.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

#include "cli_test_support.hpp"
#include "support/capture_failure.hpp"

namespace flatland::harness::detail::testing {
namespace {

class WorkerCount : public CleanEnvironmentTest {
  protected:
    static std::string failure_message(const RunOptions& options) {
        const auto failure = flatland::testing::capture_failure([&] { worker_count(options); });
        return failure ? failure->message : "<no failure>";
    }
};

TEST_F(WorkerCount, OptionWinsOverTheVariable) {
    ScopedVariable variable(test_threads_variable, "not a number");
    RunOptions options;
    options.test_threads = 1;
    EXPECT_EQ(worker_count(options), 1u);
}

TEST_F(WorkerCount, VariableIsReadOnEveryCall) {
    RunOptions options;
    {
        ScopedVariable variable(test_threads_variable, "+5");
        EXPECT_EQ(worker_count(options), 5u);
    }
    ScopedVariable variable(test_threads_variable, "2");
    EXPECT_EQ(worker_count(options), 2u);
}

TEST_F(WorkerCount, WithoutOptionOrVariableUsesTheProcessors) {
    const std::uint64_t expected = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(worker_count(RunOptions{}), expected);
    ScopedVariable not_text(test_threads_variable, "\xFF");
    EXPECT_EQ(worker_count(RunOptions{}), expected);
}

TEST_F(WorkerCount, InvalidVariableIsAFailedCheck) {
    for (const char* value : {"0", "", "+", "-1", "two", "18446744073709551616", " 3"}) {
        ScopedVariable variable(test_threads_variable, value);
        EXPECT_EQ(failure_message(RunOptions{}), std::string("FLATLAND_TEST_THREADS is `") + value +
                                                     "`, should be a positive integer.");
    }
}

// Points standard output at another descriptor for the lifetime of the object.
class RedirectedStdout {
  public:
    explicit RedirectedStdout(int target) : saved_(::dup(STDOUT_FILENO)) {
        ::dup2(target, STDOUT_FILENO);
    }
    ~RedirectedStdout() {
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    RedirectedStdout(const RedirectedStdout&) = delete;
    RedirectedStdout& operator=(const RedirectedStdout&) = delete;

  private:
    int saved_;
};

TEST(UseColor, ExplicitChoicesIgnoreCaptureAndConsole) {
    RunOptions options;
    options.color = ColorChoice::Always;
    options.nocapture = true;
    EXPECT_TRUE(use_color(options));
    options.color = ColorChoice::Never;
    options.nocapture = false;
    EXPECT_FALSE(use_color(options));
}

TEST(UseColor, AutoColoursOnATerminalUnlessCaptureIsOff) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    bool on_terminal = false;
    bool on_terminal_without_capture = true;
    {
        RedirectedStdout redirect(terminal);
        RunOptions options;
        on_terminal = use_color(options);
        options.nocapture = true;
        on_terminal_without_capture = use_color(options);
    }
    ::close(terminal);
    ::close(master);
    EXPECT_TRUE(on_terminal);
    EXPECT_FALSE(on_terminal_without_capture);
}

TEST(UseColor, AutoIsOffWhenStandardOutputIsAPipe) {
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);
    bool colored = true;
    {
        RedirectedStdout redirect(pipe_ends[1]);
        colored = use_color(RunOptions{});
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
    EXPECT_FALSE(colored);
}

}  // namespace
}  // namespace flatland::harness::detail::testing
