#pragma once

// A test that forks: the child goes on in the test's code and, unless it ends itself, comes back
// into the harness when the test's function returns or fails there. It must neither go on to the
// next test and write a second report beside its parent's, nor flush what its parent had
// buffered: it ends there, at once, with one line on standard error. The parent's test is judged
// by the parent alone: a child that failed fails it only when the parent checks the child's
// status.

#include <string_view>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// The status of a forked child in which the test failed; one in which it returned ends with 0.
inline constexpr int forked_failure_status = 101;

// Ends the calling process, which test `test_name` forked, with _exit() after one line on
// standard error: "a process forked by test 't' returned from it and ends with status 0", or
// "... failed in it and ends with status 101: <message>".
[[noreturn]] void end_forked_process(std::string_view test_name, const TestEnding& ending) noexcept;

}  // namespace flatland::harness::detail
