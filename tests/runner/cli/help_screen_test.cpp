// The help screen, byte for byte. Descriptions start at column 24 and wrap at 54 columns.

#include <gtest/gtest.h>

#include <string>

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
              "Usage: --help [OPTIONS] [FILTER]\n" + expected_options);
}

TEST_F(HelpScreen, ShortAndLongFormsGiveTheSameScreen) {
    EXPECT_EQ(help_text(parse({"-h"})), "Usage: -h [OPTIONS] [FILTER]\n" + expected_options);
}

TEST_F(HelpScreen, UsageShowsTheFirstWordAfterTheProgramName) {
    EXPECT_EQ(help_text(parse({"sparse", "--help"})),
              "Usage: sparse [OPTIONS] [FILTER]\n" + expected_options);
    EXPECT_EQ(help_text(parse({"--color=purple", "-qh"})),
              "Usage: --color=purple [OPTIONS] [FILTER]\n" + expected_options);
}

}  // namespace
}  // namespace flatland::harness::detail::testing
