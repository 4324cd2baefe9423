// The help screen, written whole to standard output whenever the command line parses.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "executables.hpp"
#include "support/read_file.hpp"

namespace flatland::e2e {
namespace {

// Everything after the usage line, which names the program as it was invoked. The unit test of
// the help screen reads the same file.
const std::string help_body =
    testing::read_file(std::string(FLATLAND_SOURCE_DIR) + "/tests/golden/help_screen_body.txt");

std::string usage_line(const std::string& invocation_name) {
    return "Usage: " + invocation_name + " [OPTIONS] [FILTER]\n";
}

TEST(HelpScreen, IsWrittenWholeWhenTheCommandLineParses) {
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"-h"},
        {"color", "angle", "--help"},
        // Only parsing is checked before help: a bad value is never validated.
        {"--help", "--color", "bad"},
        {"--help", "--test-threads", "0", "--format", "json"},
    };
    ASSERT_FALSE(help_body.empty());
    for (const auto& args : cases) {
        // The harness is started with its absolute path as its invocation name.
        const auto result = run(tests_exe, args);
        const std::string where = ::testing::PrintToString(args);
        EXPECT_EQ(result.out, usage_line(tests_exe) + help_body) << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

// The usage line shows argv[0] exactly as the caller gave it, not a resolved path.
TEST(HelpScreen, UsageNamesTheProgramAsInvoked) {
    const std::filesystem::path executable(tests_exe);
    const std::string file_name = executable.filename().string();
    const std::string directory = executable.parent_path().string();
    const std::string parent = executable.parent_path().parent_path().string();
    struct Case {
        std::string program;
        std::string working_directory;
    };
    const std::vector<Case> cases = {
        {"./" + file_name, directory},
        {file_name, directory},
        {"./" + executable.parent_path().filename().string() + "/" + file_name, parent},
    };
    for (const Case& row : cases) {
        testing::ProcessSpec spec = spec_for(row.program, {"--help"});
        spec.working_directory = row.working_directory;
        const auto result = testing::run_process(spec);
        EXPECT_EQ(result.out, usage_line(row.program) + help_body) << row.program;
        EXPECT_EQ(result.err, "") << row.program;
        EXPECT_EQ(result.exit_code, 0) << row.program;
    }
}

}  // namespace
}  // namespace flatland::e2e
