// The hostile comparison's five tests (see misbehaviour.hpp) under GoogleTest.

#include <gtest/gtest.h>

#include "misbehaviour.hpp"

using flatland::bench::misbehave;
using flatland::bench::record_run;

TEST(hostile, a_before_fails) {
    record_run("a_before_fails");
    // FAIL returns from the test body, so the run is recorded before it.
    FAIL() << "fails on purpose";
}

TEST(hostile, a_before_passes) {
    record_run("a_before_passes");
}

TEST(hostile, misbehaves) {
    record_run("misbehaves");
    const std::string message = misbehave();
    // A misbehaviour that returns a message fails the test; one such as abort never gets this far.
    if (!message.empty()) {
        FAIL() << message;
    }
}

TEST(hostile, z_after_fails) {
    record_run("z_after_fails");
    FAIL() << "fails on purpose";
}

TEST(hostile, z_after_passes) {
    record_run("z_after_passes");
}
