// The help screen, byte for byte. Descriptions start at column 24 and wrap at 54 columns.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "cli_test_support.hpp"
#include "support/read_file.hpp"

namespace flatland::harness::detail::testing {
namespace {

// Everything after the usage line; the end-to-end test of the help screen reads the same file.
const std::string expected_options = ::flatland::testing::read_file(
    std::string(FLATLAND_SOURCE_DIR) + "/tests/golden/help_screen_body.txt");

class HelpScreen : public CleanEnvironmentTest {};

std::string help_text(const ParseResult& result) {
    if (const auto* help = std::get_if<HelpRequested>(&result)) {
        return help->text;
    }
    return "<" + describe(result) + ">";
}

TEST_F(HelpScreen, IsWrittenOutInFull) {
    ASSERT_FALSE(expected_options.empty());
    EXPECT_EQ(help_text(parse({"--help"})),
              "Usage: flatland-tests [OPTIONS] [FILTER]\n" + expected_options);
}

TEST_F(HelpScreen, ShortAndLongFormsGiveTheSameScreen) {
    EXPECT_EQ(help_text(parse({"-h"})), help_text(parse({"--help"})));
}

// The usage line names the program as it was invoked, whatever words follow.
TEST_F(HelpScreen, UsageNamesTheInvocationNameAsGiven) {
    struct Case {
        std::vector<std::string_view> words;
        std::string_view usage;
    };
    const std::vector<Case> cases = {
        {{"my_tests", "--help"}, "my_tests"},
        {{"./my_tests", "-h"}, "./my_tests"},
        {{"/opt/ci/build dir/app/my_tests", "--help"}, "/opt/ci/build dir/app/my_tests"},
        {{"../app/my_tests", "sparse", "lru", "--help"}, "../app/my_tests"},
        {{"my_tests", "--color=purple", "-qh"}, "my_tests"},
        {{"t\xC3\xA9sts", "--help"}, "t\xC3\xA9sts"},
        {{"", "--help"}, ""},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(help_text(parse_options(row.words)),
                  "Usage: " + std::string(row.usage) + " [OPTIONS] [FILTER]\n" + expected_options)
            << ::testing::PrintToString(row.words);
    }
}

}  // namespace
}  // namespace flatland::harness::detail::testing
