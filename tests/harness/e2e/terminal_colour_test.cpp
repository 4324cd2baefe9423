// Colours as a developer sees them: on a pseudo-terminal, and forced into a pipe.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// Checks which escape sequences surround the word "ok" in the report, depending on where standard
// output goes and what the environment says about the terminal. One test starts the program under
// a fresh pseudo-terminal through run_on_terminal, the other captures it with run and forces
// colour by option. Both select a single passing test, named here, on one thread, so the whole
// output is fixed and report_with_word can build it from the coloured or plain word.
const std::string from_hex = "color::color_type::tests::test_from_hex";

// The exit code stays -1 unless the child ended by a normal exit, so a failed fork or a death by
// signal cannot pass for success.
struct TerminalRun {
    std::string out;
    int exit_code = -1;
};

// Runs the program with standard output on a fresh pseudo-terminal (standard error too).
TerminalRun run_on_terminal(const std::vector<std::string>& args, const Env& overrides) {
    // Overrides go on top of the quiet environment, so a row without TERM runs with whatever
    // quiet_environment gives for it.
    Env env = quiet_environment();
    for (const auto& [name, value] : overrides) {
        env[name] = value;
    }
    int controller = -1;
    const pid_t child = forkpty(&controller, nullptr, nullptr, nullptr);
    // The child is still a copy of this test program until execv replaces it, so this branch must
    // not return into GoogleTest.
    if (child == 0) {
        for (const auto& [name, value] : env) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                // An entry without a value means that the variable must be absent, which differs
                // from setting it to an empty string.
                unsetenv(name.c_str());
            }
        }
        std::vector<char*> argv;
        // execv takes pointers to non-const characters but leaves the strings alone. The pointers
        // borrow from tests_exe and args, which outlive the call, and the list has to end with a
        // null pointer.
        argv.push_back(const_cast<char*>(tests_exe.c_str()));
        for (const auto& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        execv(tests_exe.c_str(), argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stream flushing of the
        // copied test program, and 127 then arrives as the exit code.
        _exit(127);
    }
    TerminalRun run;
    if (child < 0) {
        ADD_FAILURE() << "forkpty failed";
        return run;
    }
    char buffer[4096];
    // The output is drained before waitpid: a child that fills the terminal's buffer blocks until
    // someone reads, so waiting first could hang both processes.
    for (;;) {
        const ssize_t count = read(controller, buffer, sizeof buffer);
        if (count > 0) {
            run.out.append(buffer, static_cast<std::size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    close(controller);
    int status = 0;
    waitpid(child, &status, 0);
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The terminal turns line feeds into carriage return and line feed on the way out.
std::string without_carriage_returns(std::string text) {
    // Drops each carriage return wherever it stands, so the result can be compared with text
    // written with plain line feeds.
    std::erase(text, '\r');
    return text;
}

// The word appears twice, on the test's line and in the summary, with the same colouring. One of
// six tests is selected, hence 5 filtered out.
std::string report_with_word(const std::string& ok) {
    return "\nrunning 1 test\ntest " + from_hex + " ... " + ok + "\n\ntest result: " + ok +
           ". 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out\n\n";
}

TEST(TerminalColour, AutoColoursOnATerminalOnly) {
    const std::vector<std::string> args = {"--test-threads", "1", from_hex};
    struct Case {
        std::vector<std::string> extra_args;
        Env env;
        std::string ok;
    };
    // Green, the word, then xterm's own reset: ESC ( B selects the ASCII character set and ESC [ m
    // clears the attributes. The row without TERM ends in ESC [ 0 m instead, which tells the two
    // colour paths apart.
    const std::string xterm_ok = "\x1b[32mok\x1b(B\x1b[m";
    const std::vector<Case> cases = {
        {{}, {{"TERM", "xterm"}}, xterm_ok},
        {{"--color", "never"}, {{"TERM", "xterm"}}, "ok"},
        {{"--nocapture"}, {{"TERM", "xterm"}}, "ok"},
        // Without a terminal entry the console layer colours with its own sequences.
        {{}, {}, "\x1b[32mok\x1b[0m"},
    };
    for (const auto& row : cases) {
        auto all_args = args;
        // The extra options land after the free argument, so the rows also rely on options being
        // accepted behind a filter.
        all_args.insert(all_args.end(), row.extra_args.begin(), row.extra_args.end());
        const auto result = run_on_terminal(all_args, row.env);
        const std::string where = ::testing::PrintToString(all_args);
        EXPECT_EQ(without_carriage_returns(result.out), report_with_word(row.ok)) << where;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

TEST(TerminalColour, PipeGetsEscapesOnlyFromAnEscapeSequenceChannel) {
    const std::vector<std::string> args = {"--test-threads", "1", "--color", "always", from_hex};
    // Even with "--color always", a missing or unknown TERM leaves the pipe plain. MSYSCON set to
    // mintty.exe brings the fixed sequences back for the unknown terminal, and a known TERM gives
    // that terminal's own.
    const std::vector<std::pair<Env, std::string>> cases = {
        {{}, "ok"},
        {{{"TERM", "nonexistent-term"}}, "ok"},
        {{{"TERM", "nonexistent-term"}, {"MSYSCON", "mintty.exe"}}, "\x1b[32mok\x1b[0m"},
        {{{"TERM", "xterm"}}, "\x1b[32mok\x1b(B\x1b[m"},
    };
    for (const auto& [env, ok] : cases) {
        const auto result = run(tests_exe, args, env);
        EXPECT_EQ(result.out, report_with_word(ok)) << ::testing::PrintToString(ok);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, 0);
    }
}

}  // namespace
}  // namespace flatland::e2e
