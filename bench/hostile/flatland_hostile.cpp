// The hostile comparison's five tests (see misbehaviour.hpp) under the flatland harness, run
// in-process and isolated by run_hostile_comparison.sh.

#include <flatland/check.hpp>
#include <flatland/harness.hpp>

#include "misbehaviour.hpp"

using flatland::bench::misbehave;
using flatland::bench::record_run;

namespace hostile {

FLATLAND_TEST(a_before_fails) {
    record_run("a_before_fails");
    FLATLAND_ASSERT(false) << "fails on purpose";
}

FLATLAND_TEST(a_before_passes) {
    record_run("a_before_passes");
}

FLATLAND_TEST(misbehaves) {
    record_run("misbehaves");
    const std::string message = misbehave();
    FLATLAND_ASSERT(message.empty()) << message;
}

FLATLAND_TEST(z_after_fails) {
    record_run("z_after_fails");
    FLATLAND_ASSERT(false) << "fails on purpose";
}

FLATLAND_TEST(z_after_passes) {
    record_run("z_after_passes");
}

}  // namespace hostile
