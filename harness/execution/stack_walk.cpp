/*
 * Prints the interrupted instruction and then its callers, following saved frame pointers up the
 * stack. registers_of supplies the starting point, and append_backtrace checks each frame against
 * the stack's bounds before reading it. Consecutive frames with the same return address are
 * counted and folded into one line.
 */
#include "execution/stack_walk.hpp"

#include <algorithm>
#include <cstddef>

#include "execution/loaded_code_map.hpp"

namespace flatland::harness::detail {
namespace {

// Limits printed lines, frame 0 included; folded repeats do not use it up.
constexpr std::size_t backtrace_frames = 16;
// The walk stops after this many frames, however many are the same call repeated.
constexpr std::size_t max_visited_frames = 4096;

// `address` is what is printed, while `lookup` decides the object and offset; for callers they
// differ by one byte.
void append_code_address(SignalSafeText& out, std::size_t index, std::uintptr_t address,
                         std::uintptr_t lookup) {
    out.append(index < 10 ? "   " : "  ");
    out.append_decimal(index);
    out.append(": ");
    out.append_hex(address);
    if (const auto location = locate_code(lookup)) {
        out.append(" (");
        out.append(location->object);
        out.append("+");
        out.append_hex(location->offset);
        out.append(")");
    }
    out.append("\n");
}

void append_repeats(SignalSafeText& out, std::size_t repeats) {
    if (repeats > 0) {
        out.append("      ... and ");
        out.append_decimal(repeats);
        out.append(repeats == 1 ? " more call" : " more calls");
        out.append(" from the same place\n");
    }
}

}  // namespace

Registers registers_of(const ucontext_t& context) noexcept {
    Registers registers;
#if defined(__x86_64__)
    registers.pc = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RIP]);
    registers.sp = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RSP]);
    registers.fp = static_cast<std::uintptr_t>(context.uc_mcontext.gregs[REG_RBP]);
#elif defined(__aarch64__)
    registers.pc = context.uc_mcontext.pc;
    registers.sp = context.uc_mcontext.sp;
    // x29 is the frame pointer in the AArch64 calling convention.
    registers.fp = context.uc_mcontext.regs[29];
#else
    static_cast<void>(context);
#endif
    return registers;
}

// Frames are read only where they lie inside the thread's stack above the stack pointer, which
// is always mapped.
void append_backtrace(SignalSafeText& out, const Registers& registers,
                      const ThreadStack& stack) noexcept {
    if (registers.pc == 0) {
        return;
    }
    out.append("crash backtrace (object+offset, for addr2line -f -e <object> <offset>):\n");
    append_code_address(out, 0, registers.pc, registers.pc);
    if (stack.low == 0) {
        return;
    }
    // After an overflow the stack pointer may lie below the stack, so the lower bound never drops
    // under stack.low.
    const std::uintptr_t lower = std::max(registers.sp, stack.low);
    std::uintptr_t frame = registers.fp;
    std::uintptr_t previous = 0;
    std::size_t repeats = 0;  // of the previous caller, not shown (a recursion)
    std::size_t shown = 1;
    for (std::size_t visited = 1; visited < max_visited_frames && shown < backtrace_frames;
         ++visited) {
        if (frame < lower || frame + 2 * sizeof(std::uintptr_t) > stack.high ||
            frame % sizeof(std::uintptr_t) != 0) {
            break;
        }
        // A frame record holds the caller's frame pointer in words[0] and the return address in
        // words[1].
        const auto* words = reinterpret_cast<const std::uintptr_t*>(frame);
        const std::uintptr_t return_address = words[1];
        if (return_address == 0) {
            break;
        }
        // Five consecutive frames returning to one address give one line and "4 more calls".
        if (return_address == previous) {
            ++repeats;
        } else {
            append_repeats(out, repeats);
            repeats = 0;
            // Inside the call instruction, so that the offset names the calling line.
            append_code_address(out, shown++, return_address, return_address - 1);
            previous = return_address;
        }
        // The stack grows downwards, so a caller's record lies higher. Demanding that keeps a
        // damaged chain from looping.
        if (words[0] <= frame) {
            break;
        }
        frame = words[0];
    }
    // Repeats still pending when the walk ends inside a recursion.
    append_repeats(out, repeats);
}

}  // namespace flatland::harness::detail
