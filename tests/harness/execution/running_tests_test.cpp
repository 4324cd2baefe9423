#include "execution/running_tests.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace flatland::harness::detail {
namespace {

// A stray failure or a crash goes to the one running test whose thread has the failing
// thread's name, and to no test when that name does not tell one test apart.
TEST(RunningTests, AreFoundOnlyAsTheOneTestOnAThreadOfTheSameName) {
    const auto started = std::chrono::steady_clock::now();
    const RunningTest alpha("alpha", "suite::alpha", started);
    const RunningTest beta_one("beta one", "suite::beta", started);
    {
        const RunningTest beta_two("beta two", "suite::beta", started);
        EXPECT_EQ(running_test_on_thread_named("suite::beta"), nullptr);
        charge_stray_failure("suite::beta", "first");
        EXPECT_EQ(beta_one.stray_failure(), std::nullopt);
        EXPECT_EQ(beta_two.stray_failure(), std::nullopt);
    }
    EXPECT_EQ(running_test_on_thread_named("suite::gamma"), nullptr);
    EXPECT_EQ(running_test_on_thread_named("suite::alpha"), &alpha);
    charge_stray_failure("suite::gamma", "nobody's");
    charge_stray_failure("suite::alpha", "alpha's");
    charge_stray_failure("suite::alpha", "alpha's second");
    charge_stray_failure("suite::beta", "beta's, now that it runs alone");
    EXPECT_EQ(alpha.stray_failure(), std::optional<std::string>("alpha's"));
    EXPECT_EQ(beta_one.stray_failure(),
              std::optional<std::string>("beta's, now that it runs alone"));
}

// More tests at once than one block of the registry holds are all still found, and a name
// keeps only the bytes the system keeps.
TEST(RunningTests, AreFoundBeyondAnyFixedNumberAndByTheSystemsShortName) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("thread " + std::to_string(i));
    }
    std::vector<std::unique_ptr<RunningTest>> tests;
    for (const std::string& name : names) {
        tests.push_back(std::make_unique<RunningTest>(name, name, started));
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const RunningTest* found = running_test_on_thread_named(names[i]);
        ASSERT_NE(found, nullptr) << names[i];
        EXPECT_EQ(found->test_name(), names[i]);
    }
    const RunningTest long_name("long", "sixteen-or-more-bytes", started);
    EXPECT_EQ(long_name.os_thread_name(), "sixteen-or-more");
    EXPECT_EQ(running_test_on_thread_named("sixteen-or-more"), &long_name);
}

}  // namespace
}  // namespace flatland::harness::detail
