#pragma once

// Alternate signal stacks, kept for the next thread rather than unmapped: a run starts a thread
// per test, and mapping and unmapping a stack for each (the unmapping flushes every processor's
// address cache) costs more than the rest of starting a trivial test.

#include <cstddef>
#include <mutex>
#include <vector>

namespace flatland::harness::detail {

class AlternateStackPool {
  public:
    // Never destroyed: a test thread left running by a failed report may still give its stack
    // back.
    static AlternateStackPool& instance();

    // Of every stack: room for the crash handler's text buffers and its calls, sanitizers
    // included.
    static std::size_t stack_size() noexcept;

    // A kept stack, or a new one; null when none can be mapped.
    void* take();
    void give_back(void* stack);

  private:
    AlternateStackPool() = default;

    std::mutex mutex_;
    std::vector<void*> free_;
};

}  // namespace flatland::harness::detail
