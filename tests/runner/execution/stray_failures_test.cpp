#include "runner/execution/stray_failures.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace flatland::harness::detail {
namespace {

// A stray failure goes to the one running test whose thread has the failing thread's name,
// and to no test when that name does not tell one test apart.
TEST(StrayFailures, AreChargedOnlyToTheOneTestOnAThreadOfTheSameName) {
    const ChargeableTest alpha("suite::alpha");
    const ChargeableTest beta_one("suite::beta");
    {
        const ChargeableTest beta_two("suite::beta");
        charge_stray_failure("suite::beta", "first");
        EXPECT_EQ(beta_one.stray_failure(), std::nullopt);
        EXPECT_EQ(beta_two.stray_failure(), std::nullopt);
    }
    charge_stray_failure("suite::gamma", "nobody's");
    charge_stray_failure("suite::alpha", "alpha's");
    charge_stray_failure("suite::alpha", "alpha's second");
    charge_stray_failure("suite::beta", "beta's, now that it runs alone");
    EXPECT_EQ(alpha.stray_failure(), std::optional<std::string>("alpha's"));
    EXPECT_EQ(beta_one.stray_failure(),
              std::optional<std::string>("beta's, now that it runs alone"));
}

}  // namespace
}  // namespace flatland::harness::detail
