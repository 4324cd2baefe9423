// The help screen, written whole to standard output whenever the command line parses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"
#include "support/read_file.hpp"

namespace flatland::e2e {
namespace {

// Everything after the usage line, which names the first word of the command line. The unit
// test of the help screen reads the same file.
const std::string help_body =
    testing::read_file(std::string(FLATLAND_SOURCE_DIR) + "/tests/golden/help_screen_body.txt");

TEST(HelpScreen, IsWrittenWholeWhenTheCommandLineParses) {
    struct Case {
        std::vector<std::string> args;
        std::string first_word;
    };
    const std::vector<Case> cases = {
        {{"--help"}, "--help"},
        {{"-h"}, "-h"},
        {{"color", "--help"}, "color"},
        // Only parsing is checked before help: a bad value is never validated.
        {{"--help", "--color", "bad"}, "--help"},
        {{"--help", "--test-threads", "0", "--format", "json"}, "--help"},
    };
    ASSERT_FALSE(help_body.empty());
    for (const auto& row : cases) {
        const auto result = run(tests_exe, row.args);
        const std::string where = ::testing::PrintToString(row.args);
        EXPECT_EQ(result.out, "Usage: " + row.first_word + " [OPTIONS] [FILTER]\n" + help_body)
            << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e
