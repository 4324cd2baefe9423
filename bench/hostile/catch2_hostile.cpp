// The hostile comparison's five tests (see misbehaviour.hpp) under Catch2.

#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>

#include "misbehaviour.hpp"

using flatland::bench::misbehave;
using flatland::bench::record_run;

// The run is recorded first because FAIL ends the test case at once.
TEST_CASE("a_before_fails") {
    record_run("a_before_fails");
    FAIL("fails on purpose");
}

TEST_CASE("a_before_passes") {
    record_run("a_before_passes");
}

TEST_CASE("misbehaves") {
    record_run("misbehaves");
    const std::string message = misbehave();
    // Reached only when misbehave returns: exit_0 and abort end the process inside it. An empty
    // message lets the test pass.
    if (!message.empty()) {
        FAIL(message);
    }
}

TEST_CASE("z_after_fails") {
    record_run("z_after_fails");
    FAIL("fails on purpose");
}

TEST_CASE("z_after_passes") {
    record_run("z_after_passes");
}
