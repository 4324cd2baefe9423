#pragma once

// The backtrace of a crash report: the faulting instruction, then the callers found along the
// chain of frame pointers, each as an address with its object and offset (see loaded_code_map).
// Async-signal-safe; frames are read only inside the thread's stack, so a corrupt chain ends
// the walk instead of faulting again.

#include <ucontext.h>

#include <cstdint>

#include "execution/signal_safe_text.hpp"

namespace flatland::harness::detail {

// The registers that the walk starts from, as the signal interrupted them; all 0 on a processor
// it does not know.
struct Registers {
    std::uintptr_t pc = 0;
    std::uintptr_t sp = 0;
    std::uintptr_t fp = 0;
};

Registers registers_of(const ucontext_t& context) noexcept;

// A thread's stack, without its guard; low is 0 when unknown.
struct ThreadStack {
    std::uintptr_t low = 0;
    std::uintptr_t high = 0;
};

// Appends the heading and the frames: the faulting instruction alone when the stack is unknown,
// nothing when the registers are. A recursion shows as one frame and a count of repeats.
void append_backtrace(SignalSafeText& out, const Registers& registers,
                      const ThreadStack& stack) noexcept;

}  // namespace flatland::harness::detail
