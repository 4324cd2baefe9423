#pragma once

// Detached threads for tests: named after the test and with a stack of a chosen size.

#include <cstddef>
#include <functional>
#include <string>

namespace flatland::harness {

// Environment variable giving the test threads' stack size in bytes.
inline constexpr const char* min_stack_variable = "FLATLAND_MIN_STACK";
inline constexpr std::size_t default_test_stack_size = std::size_t{2} * 1024 * 1024;

// FLATLAND_MIN_STACK when it holds a decimal number of bytes, else 2 MiB; read once per process.
std::size_t test_stack_size();

// The stack size that a FLATLAND_MIN_STACK value asks for (nullptr: the variable is unset).
std::size_t stack_size_from(const char* value);

// Starts `body` on a new detached thread whose name, for failure reports, is `name` (the
// operating system gets its first 15 bytes). Creation failure is a failed check on the
// calling thread.
void spawn_test_thread(std::string name, std::function<void()> body);

// The operating system's 16-byte thread-name limit, without cutting a UTF-8 sequence.
std::string os_thread_name(std::string_view name);

}  // namespace flatland::harness
