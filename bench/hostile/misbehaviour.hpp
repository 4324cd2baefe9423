#pragma once

// The misbehaviours of the hostile comparison, one body for every framework's program: each
// program has the same five tests, a failing and a passing one before and after the one that
// misbehaves, which does what FLATLAND_HOSTILE_CASE names:
//   exit_0, underscore_exit_0, segfault, abort, sigkill, hang, control_characters, chdir,
//   close_stdout, descriptor_limit, fork
// Every test records that it ran, with its process id, in the file that
// FLATLAND_HOSTILE_TRACE_FILE names, so that run_hostile_comparison.sh sees which tests ran, and
// in how many processes, whatever became of the program's output and report.

#include <string>

namespace flatland::bench {

// Appends the test's name and this process's id to the trace file, and says on standard output
// that the test runs.
void record_run(const char* test);

// Does what FLATLAND_HOSTILE_CASE names. Returns the message the test fails with, or "" for a
// test that passes (as far as the misbehaviour lets it).
std::string misbehave();

}  // namespace flatland::bench
