#pragma once

// Ending the process from the runner.

namespace flatland::harness::detail {

// The status of a run that failed: a test failed, or the run could not be made or ended early.
inline constexpr int failure_status = 101;

// Flushes standard output and standard error, then ends the process with `status` at once,
// without static destructors: test threads left running may still be using what they tear down.
[[noreturn]] void exit_process_now(int status) noexcept;

}  // namespace flatland::harness::detail
