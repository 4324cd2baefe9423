#pragma once

// How a crash report names a fatal signal and says what it means, from the reason code that the
// kernel gives with it. Async-signal-safe: constant text only.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// "SIGSEGV", "SIGBUS", "SIGFPE" or "SIGILL"; "a fatal signal" for any other.
std::string_view signal_name(int signal_number) noexcept;

// What the signal means, given its si_code: "invalid memory access: address not mapped", say,
// or "sent by a process" when a process, not a fault, raised it.
std::string_view signal_meaning(int signal_number, int code) noexcept;

// How a child process ended, from its wait status: "by signal 9 (SIGKILL)", "with status 3".
// Not for a signal handler: it allocates.
std::string how_process_ended(int wait_status);

}  // namespace flatland::harness::detail
