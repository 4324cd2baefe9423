#pragma once

// Ending the process from the runner.

namespace flatland::harness::detail {

// Flushes standard output and standard error, then ends the process with `status` at once,
// without static destructors: detached test threads may still be running and using them.
[[noreturn]] void exit_process_now(int status) noexcept;

}  // namespace flatland::harness::detail
