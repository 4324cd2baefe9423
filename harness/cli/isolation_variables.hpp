#pragma once

// FLATLAND_TEST_ISOLATION and FLATLAND_TEST_TIMEOUT: whether tests run in this process or each
// in a worker process of its own, and how long an isolated test may run before it is killed.

#include <chrono>
#include <optional>
#include <string>
#include <variant>

namespace flatland::harness::detail {

enum class Isolation { Thread, Process };

struct TestTimeout {
    std::chrono::nanoseconds limit{};
    std::string seconds;  // as the variable gave them, for the line of a killed test
};

struct IsolationSettings {
    Isolation isolation = Isolation::Thread;
    std::optional<TestTimeout> timeout;
};

// The settings the two values ask for (unset: none), or why one of them is invalid. A time
// limit isolates tests by itself: only a process of its own can be killed.
std::variant<IsolationSettings, std::string> isolation_from(
    const std::optional<std::string>& isolation, const std::optional<std::string>& timeout);

}  // namespace flatland::harness::detail
