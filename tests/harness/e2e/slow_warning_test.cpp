// A test that runs past a minute is announced once while it is still running.

#include <gtest/gtest.h>

#include <string>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

TEST(SlowWarning, LongTestIsAnnouncedOnceBeforeItsResult) {
    const std::string name = "slow::runs_past_sixty_seconds";
    const auto result = run(fixture_exe, {"--ignored", "--exact", name, "--test-threads", "2"});
    EXPECT_EQ(result.out, "\nrunning 1 test\ntest " + name + " ... test " + name +
                              " has been running for over 60 seconds\ntest " + name +
                              " ... ok\n\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 "
                              "measured; 26 filtered out\n\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exit_code, 0);
}

}  // namespace
}  // namespace flatland::e2e
