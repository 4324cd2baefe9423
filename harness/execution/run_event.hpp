#pragma once

// What the run loop tells the report, one event at a time, on the main thread.

#include <cstdint>
#include <variant>
#include <vector>

#include <flatland/test_descriptor.hpp>

#include "execution/outcome.hpp"

namespace flatland::harness::detail {

struct FilteredOutEvent {
    std::uint64_t count;
};
struct SelectedEvent {
    const std::vector<TestDescriptor>* tests;  // in run order
};
struct StartedEvent {
    const TestDescriptor* test;
};
struct SlowEvent {
    const TestDescriptor* test;
};
struct FinishedEvent {
    FinishedTest result;
};

using RunEvent =
    std::variant<FilteredOutEvent, SelectedEvent, StartedEvent, SlowEvent, FinishedEvent>;

// The report. Throws IoError when it cannot write; the run stops at once.
class EventSink {
  public:
    virtual ~EventSink() = default;
    virtual void on_event(const RunEvent& event) = 0;
};

// Seconds after which a running test is reported as slow.
inline constexpr int slow_test_seconds = 60;

}  // namespace flatland::harness::detail
