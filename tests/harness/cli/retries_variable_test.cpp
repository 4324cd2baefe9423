// FLATLAND_TEST_RETRIES: the number of retries, the bound above which a value is an error line,
// and the values that are no integer at all, which fail a check.

#include "cli/retries_variable.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli_test_support.hpp"
#include "support/capture_failure.hpp"

namespace flatland::harness::detail::testing {
namespace {

TEST(RetriesVariable, NumbersUpToTheBound) {
    const std::vector<std::pair<std::optional<std::string>, std::uint64_t>> cases = {
        {std::nullopt, 0}, {"0", 0}, {"3", 3}, {"+7", 7}, {"007", 7}, {"100", max_retries},
    };
    for (const auto& [value, expected] : cases) {
        const auto retries = retries_from(value);
        ASSERT_TRUE(std::holds_alternative<std::uint64_t>(retries)) << value.value_or("unset");
        EXPECT_EQ(std::get<std::uint64_t>(retries), expected) << value.value_or("unset");
    }
}

TEST(RetriesVariable, NumbersAboveTheBoundAreAnError) {
    for (const std::string value :
         {"101", "+101", "1000000", "18446744073709551615", "99999999999999999999999"}) {
        const auto retries = retries_from(value);
        ASSERT_TRUE(std::holds_alternative<std::string>(retries)) << value;
        EXPECT_EQ(std::get<std::string>(retries),
                  "FLATLAND_TEST_RETRIES is `" + value + "`, should be an integer from 0 to 100");
    }
}

TEST(RetriesVariable, ValuesThatAreNoIntegerFailACheck) {
    for (const std::string value : {"", "-1", "1.5", "ten", " 1", "1e3"}) {
        const auto failure = flatland::testing::capture_failure([&] { retries_from(value); });
        ASSERT_TRUE(failure.has_value()) << value;
        EXPECT_EQ(failure->message,
                  "FLATLAND_TEST_RETRIES is `" + value + "`, should be a non-negative integer.");
    }
}

// Read with the command line: a value past the bound is an option error before anything runs.
class RetriesOption : public CleanEnvironmentTest {};

TEST_F(RetriesOption, AValuePastTheBoundIsAnOptionError) {
    {
        ScopedVariable retries(retries_variable, "1000000");
        EXPECT_EQ(error_message(parse({})),
                  "FLATLAND_TEST_RETRIES is `1000000`, should be an integer from 0 to 100");
    }
    ScopedVariable retries(retries_variable, "100");
    const auto result = parse({});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    EXPECT_EQ(std::get<RunOptions>(result).retries, 100u);
}

}  // namespace
}  // namespace flatland::harness::detail::testing
