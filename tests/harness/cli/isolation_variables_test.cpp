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
             {"process", "0.000000001", Isolation::Process, nanoseconds(1)},
         }) {
        const auto settings = isolation_from(c.isolation, c.timeout);
        ASSERT_TRUE(std::holds_alternative<IsolationSettings>(settings))
            << std::get<std::string>(settings);
        const auto& got = std::get<IsolationSettings>(settings);
        EXPECT_EQ(got.isolation, c.expected) << c.isolation.value_or("-");
        EXPECT_EQ(got.timeout ? std::optional(got.timeout->limit) : std::nullopt, c.limit)
            << c.timeout.value_or("-");
        if (got.timeout) {
            EXPECT_EQ(got.timeout->seconds, *c.timeout);
        }
    }
}

TEST(IsolationVariables, InvalidValues) {
    const std::string isolation_error =
        "FLATLAND_TEST_ISOLATION is `%`, should be thread or process";
    const std::string timeout_error =
        "FLATLAND_TEST_TIMEOUT is `%`, should be a positive number of seconds";
    const auto with = [](std::string text, const std::string& value) {
        return text.replace(text.find('%'), 1, value);
    };
    for (const std::string value : {"", "Process", "fork", " thread"}) {
        EXPECT_EQ(std::get<std::string>(isolation_from(value, std::nullopt)),
                  with(isolation_error, value));
    }
    for (const std::string value :
         {"", "0", "-1", "1s", "nan", "inf", "1e3", " 1", "99999999999"}) {
        EXPECT_EQ(std::get<std::string>(isolation_from("process", value)),
                  with(timeout_error, value));
    }
}

}  // namespace
}  // namespace flatland::harness::detail
