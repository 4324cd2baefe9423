/*
 * Turns signal numbers, reason codes and wait statuses into words for reports. The first two
 * functions return views of string literals, so they allocate nothing and the result never
 * expires. The last one builds a string from a wait status and falls back on signal_name when the
 * C library has no abbreviation.
 */
#include "execution/signal_description.hpp"

#include <signal.h>
#include <string.h>
#include <sys/wait.h>

namespace flatland::harness::detail {

std::string_view signal_name(int signal_number) noexcept {
    switch (signal_number) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
    }
    return "a fatal signal";
}

std::string_view signal_meaning(int signal_number, int code) noexcept {
    // abort() raises it in the process itself, as a failed C assert does.
    if (signal_number == SIGABRT) {
        return "abort";
    }
    // Linux gives codes of 0 or below to signals sent by kill, sigqueue or tgkill, so a SIGSEGV
    // from kill has code 0 and ends here. SIGABRT has to be handled earlier, since abort() also
    // yields such a code.
    if (code <= 0) {
        return "sent by a process";
    }
    // Codes mean something only together with their signal: SEGV_MAPERR, BUS_ADRALN and FPE_INTDIV
    // are all 1.
    switch (signal_number) {
        case SIGSEGV:
            return code == SEGV_MAPERR   ? "invalid memory access: address not mapped"
                   : code == SEGV_ACCERR ? "invalid memory access: not permitted"
                                         : "invalid memory access";
        case SIGBUS:
            return code == BUS_ADRALN   ? "bus error: misaligned address"
                   : code == BUS_ADRERR ? "bus error: nonexistent physical address"
                                        : "bus error";
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return "arithmetic error: integer division by zero";
                case FPE_INTOVF:
                    return "arithmetic error: integer overflow";
                case FPE_FLTDIV:
                    return "arithmetic error: floating-point division by zero";
                case FPE_FLTINV:
                    return "arithmetic error: invalid floating-point operation";
            }
            return "arithmetic error";
        case SIGILL:
            return code == ILL_PRVOPC ? "illegal instruction: privileged opcode"
                                      : "illegal instruction";
    }
    return "fatal signal";
}

std::string how_process_ended(int wait_status) {
    if (WIFSIGNALED(wait_status)) {
        const int signal_number = WTERMSIG(wait_status);
        // Comes without the "SIG" prefix ("KILL" for 9) and is null for a signal without an
        // abbreviation, such as a real-time one.
        const char* const abbreviation = ::sigabbrev_np(signal_number);
        return "by signal " + std::to_string(signal_number) + " (" +
               (abbreviation != nullptr ? "SIG" + std::string(abbreviation)
                                        : std::string(signal_name(signal_number))) +
               ")";
    }
    return "with status " + std::to_string(WEXITSTATUS(wait_status));
}

}  // namespace flatland::harness::detail
