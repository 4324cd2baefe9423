// FLATLAND_TEST_ISOLATION and FLATLAND_TEST_TIMEOUT: what each value asks for, that a limit
// isolates by itself, and the error for each kind of invalid value.

#include "cli/isolation_variables.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace flatland::harness::detail {
namespace {

using std::chrono::nanoseconds;

// Each row gives both variables to isolation_from and expects settings, not an error text. A row
// with a timeout expects Isolation::Process whatever the first value says: thread with 0.25 still
// gives Process and a limit of 250,000,000 ns. With neither value set, the result is Thread
// without a limit.
TEST(IsolationVariables, ValidValues) {
    struct Case {
        std::optional<std::string> isolation;
        std::optional<std::string> timeout;
        Isolation expected;
        std::optional<nanoseconds> limit;
    };
    for (const Case& c : std::vector<Case>{
             {std::nullopt, std::nullopt, Isolation::Thread, std::nullopt},
             {"thread", std::nullopt, Isolation::Thread, std::nullopt},
             {"process", std::nullopt, Isolation::Process, std::nullopt},
             {std::nullopt, "2", Isolation::Process, nanoseconds(2'000'000'000)},
             {"thread", "0.25", Isolation::Process, nanoseconds(250'000'000)},
             // Every way a number of seconds is written, and the two bounds.
             {"process", "1e3", Isolation::Process, nanoseconds(1'000'000'000'000)},
             {"process", "2.5E-1", Isolation::Process, nanoseconds(250'000'000)},
             {"process", ".5", Isolation::Process, nanoseconds(500'000'000)},
             {"process", "5.", Isolation::Process, nanoseconds(5'000'000'000)},
             {"process", "+2", Isolation::Process, nanoseconds(2'000'000'000)},
             {"process", "0.001", Isolation::Process, nanoseconds(1'000'000)},
             {"process", "1e-3", Isolation::Process, nanoseconds(1'000'000)},
             {"process", "31536000", Isolation::Process, nanoseconds(31'536'000'000'000'000)},
         }) {
        const auto settings = isolation_from(c.isolation, c.timeout);
        // The string alternative of the result is the error text. It is streamed only when the
        // assertion fails, so std::get<std::string> does not run on valid settings, where it would
        // throw.
        ASSERT_TRUE(std::holds_alternative<IsolationSettings>(settings))
            << std::get<std::string>(settings);
        const auto& got = std::get<IsolationSettings>(settings);
        EXPECT_EQ(got.isolation, c.expected) << c.isolation.value_or("-");
        // The limit sits inside an optional timeout, so an absent timeout is turned into nullopt
        // to compare with the row in one step. The comparison is in whole nanoseconds: 1e-3 has to
        // give exactly 1,000,000.
        EXPECT_EQ(got.timeout ? std::optional(got.timeout->limit) : std::nullopt, c.limit)
            << c.timeout.value_or("-");
        if (got.timeout) {
            // The timeout also keeps the text as it was written: for 2.5E-1 it is still 2.5E-1,
            // not 0.25.
            EXPECT_EQ(got.timeout->seconds, *c.timeout);
        }
    }
}

TEST(IsolationVariables, InvalidValues) {
    const std::string isolation_error =
        "FLATLAND_TEST_ISOLATION is `%`, should be thread or process";
    // Puts the value in place of the % in a message. The text is taken by value because replace
    // changes it, and an empty value leaves two adjacent backticks.
    const auto with = [](std::string text, const std::string& value) {
        return text.replace(text.find('%'), 1, value);
    };
    // An empty value is an error, while an unset one (nullopt) means the default.
    for (const std::string value : {"", "Process", "fork", " thread"}) {
        EXPECT_EQ(std::get<std::string>(isolation_from(value, std::nullopt)),
                  with(isolation_error, value));
    }
    struct Case {
        std::vector<std::string> values;
        std::string error;
    };
    // The sign is judged before the size, so -1e400 is not a positive number, while 1e-400 is
    // reported as too short although a double would round it to zero. Likewise inf is too long,
    // but nan is no number.
    const std::vector<Case> cases = {
        {{"", "0", "0.0", "-0", "-1", "-1e400", "1s", "1e", "0x10", "++1", "nan", " 1", "1 "},
         "FLATLAND_TEST_TIMEOUT is `%`, should be a positive number of seconds"},
        // Positive, but shorter than the supervisor's millisecond waits can keep, or past a year;
        // beyond a double's range too.
        {{"0.0009", "1e-9", "0.000000001", "1e-400", "0.1e-99999999999999999999"},
         "FLATLAND_TEST_TIMEOUT is `%`, should be at least 0.001 seconds: the limit is kept in "
         "milliseconds"},
        {{"31536000.5", "99999999999", "1e300", "1e400", "123e99999999999999999999", "inf"},
         "FLATLAND_TEST_TIMEOUT is `%`, should be at most a year (31536000 seconds)"},
    };
    for (const Case& c : cases) {
        for (const std::string& value : c.values) {
            const auto settings = isolation_from("process", value);
            ASSERT_TRUE(std::holds_alternative<std::string>(settings)) << value;
            EXPECT_EQ(std::get<std::string>(settings), with(c.error, value));
        }
    }
}

}  // namespace
}  // namespace flatland::harness::detail
