// Whether the console reports colour their words.

#include "cli/color_choice.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/redirected_stdout.hpp"

namespace flatland::harness::detail::testing {
namespace {

using flatland::testing::RedirectedStdout;

// Each explicit choice is paired with the `nocapture` value that would pull an automatic choice
// the other way: true beside `Always`, false beside `Never`.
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
    // A pseudo-terminal gives the test a real terminal wherever it runs. Its other end can be
    // opened only after `grantpt` and `unlockpt`, and `O_NOCTTY` keeps it from becoming the
    // controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    // Both results start at the opposite of the expected value and are checked after the
    // redirection's scope, so a failure message is not written to the pseudo-terminal.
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
