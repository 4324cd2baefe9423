// Bounds on the numbers a run takes from its environment: a value past one is an error line and
// status 101 before anything runs; the values at the bounds (the shortest time limit aside, which
// no test could be sure to keep: the unit tests take it), and the usual ways of writing a number
// of seconds, run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

const std::string from_hex = "color::color_type::tests::test_from_hex";

TEST(InputBounds, ValuesPastABoundAreAnErrorBeforeAnythingRuns) {
    struct Case {
        Env env;
        std::string error;
    };
    const std::string retries_error = "`, should be an integer from 0 to 100\n";
    const std::vector<Case> cases = {
        {{{"FLATLAND_TEST_RETRIES", "101"}},
         "error: FLATLAND_TEST_RETRIES is `101" + retries_error},
        {{{"FLATLAND_TEST_RETRIES", "1000000"}},
         "error: FLATLAND_TEST_RETRIES is `1000000" + retries_error},
        {{{"FLATLAND_TEST_RETRIES", "99999999999999999999999"}},
         "error: FLATLAND_TEST_RETRIES is `99999999999999999999999" + retries_error},
        {{{"FLATLAND_TEST_TIMEOUT", "1e-9"}},
         "error: FLATLAND_TEST_TIMEOUT is `1e-9`, should be at least 0.001 seconds: the limit "
         "is kept in milliseconds\n"},
        {{{"FLATLAND_TEST_TIMEOUT", "1e300"}},
         "error: FLATLAND_TEST_TIMEOUT is `1e300`, should be at most a year (31536000 seconds)\n"},
        {{{"FLATLAND_TEST_TIMEOUT", "1e400"}},
         "error: FLATLAND_TEST_TIMEOUT is `1e400`, should be at most a year (31536000 seconds)\n"},
    };
    for (const Case& c : cases) {
        const std::string where = c.env.begin()->first + "=" + *c.env.begin()->second;
        for (const auto& args :
             {std::vector<std::string>{from_hex}, std::vector<std::string>{"--list"}}) {
            const auto result = run(tests_exe, args, c.env);
            EXPECT_EQ(result.err, c.error) << where;
            EXPECT_EQ(result.out, "") << where;
            EXPECT_EQ(result.exit_code, 101) << where;
        }
    }
}

TEST(InputBounds, ValuesAtTheBoundsAndNumbersWrittenAnyWayRun) {
    const std::vector<Env> cases = {
        {{"FLATLAND_TEST_RETRIES", "100"}},
        {{"FLATLAND_TEST_TIMEOUT", "31536000"}},
        {{"FLATLAND_TEST_TIMEOUT", "3e1"}},
        {{"FLATLAND_TEST_TIMEOUT", "+.5E2"}},
    };
    for (const Env& env : cases) {
        const std::string where = env.begin()->first + "=" + *env.begin()->second;
        const auto result = run(tests_exe, {from_hex}, env);
        EXPECT_EQ(result.err, "") << where;
        EXPECT_NE(result.out.find("test result: ok. 1 passed"), std::string::npos)
            << where << result.out;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e
