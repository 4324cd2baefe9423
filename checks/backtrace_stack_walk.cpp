#include "backtrace_stack_walk.hpp"

#include <unwind.h>

namespace flatland::core::detail {
namespace {

struct WalkState {
    std::vector<StackFrame>* frames;
    std::size_t limit;
};

// The unwinder's tables work in every build (frame pointers or not) and across the
// exception machinery's own frames.
_Unwind_Reason_Code visit_frame(_Unwind_Context* context, void* argument) {
    auto& state = *static_cast<WalkState*>(argument);
    if (state.frames->size() >= state.limit) {
        return _URC_END_OF_STACK;
    }
    int before_instruction = 0;
    const auto address =
        static_cast<std::uintptr_t>(_Unwind_GetIPInfo(context, &before_instruction));
    StackFrame frame;
    frame.address = address;
    // A return address points past the call; a signal frame's address is exact.
    frame.lookup_address = (address != 0 && before_instruction == 0) ? address - 1 : address;
    state.frames->push_back(frame);
    return _URC_NO_REASON;
}

}  // namespace

std::vector<StackFrame> walk_stack(std::size_t limit) {
    std::vector<StackFrame> frames;
    frames.reserve(limit < 128 ? limit : 128);
    WalkState state{&frames, limit};
    _Unwind_Backtrace(&visit_frame, &state);
    return frames;
}

}  // namespace flatland::core::detail
