#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flatland::core::detail {

// One frame of the calling thread's stack, innermost first.
struct StackFrame {
    // The frame's code address as the unwinder reports it (a return address for callers),
    // or 0 when the frame has none.
    std::uintptr_t address = 0;
    // The address to look symbols up at: inside the call instruction for a caller, so that
    // a call at the end of a function or an inlined call resolves to the right line.
    std::uintptr_t lookup_address = 0;
};

// Walks the calling thread's stack from the innermost frame outward, visiting at most
// `limit` frames.
std::vector<StackFrame> walk_stack(std::size_t limit);

}  // namespace flatland::core::detail
