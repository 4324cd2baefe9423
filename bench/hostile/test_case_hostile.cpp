// The hostile comparison's five tests (see misbehaviour.hpp) under Catch2 or doctest, which
// spell a test and a failure alike: the build names the framework.

#if defined(FLATLAND_HOSTILE_CATCH2)
#define CATCH_CONFIG_MAIN
#include <catch2/catch.hpp>
#elif defined(FLATLAND_HOSTILE_DOCTEST)
#define DOCTEST_CONFIG_IMPLEMENT_WITH_MAIN
#include <doctest/doctest.h>
#else
#error "build with FLATLAND_HOSTILE_CATCH2 or FLATLAND_HOSTILE_DOCTEST"
#endif

#include "misbehaviour.hpp"

using flatland::bench::misbehave;
using flatland::bench::record_run;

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
