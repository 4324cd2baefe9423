#pragma once

// Calls a table entry's function on the current thread and tells how it ended: normally, by a
// failed check, or by any other exception.

#include <flatland/bencher.hpp>
#include <flatland/location.hpp>
#include <flatland/test_descriptor.hpp>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

// Calls the test (or hands the benchmark `bencher`) through the backtrace begin marker, so that
// short backtraces stop at the test's own code, and catches whatever ends it. A failed
// check has already written its report; any other exception gets a report of the same layout
// here, at the test's own location, written to std::cerr so that it lands in the test's
// capture. A test that recorded failures of non-fatal checks fails with the first one's message.
// A failure that a check decided carries the check's location.
TestEnding call_test_function(const TestFunction& function, Bencher& bencher,
                              core::Location test_location);

}  // namespace flatland::harness::detail
