#include "backtrace.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

#include "backtrace_stack_walk.hpp"
#include "backtrace_symbols.hpp"
#include "backtrace_variable.hpp"

namespace flatland::core::detail {
namespace {

// Two failing threads must not interleave their backtraces, and the symbol look-up is not
// meant for concurrent use.
constinit std::mutex backtrace_lock;

// A short backtrace visits at most this many frames, shown or skipped.
constexpr std::size_t short_frame_limit = 101;

// Frames are recognised by the start of their demangled names.
constexpr std::string_view begin_marker_name =
    "flatland::core::detail::call_with_backtrace_boundary(";
constexpr std::string_view end_marker_name = "flatland::core::detail::call_at_backtrace_end(";

// The failure machinery's entry points, called by the code that holds a failed check: they
// sit right outside the end marker and tell nothing about where the check failed.
constexpr std::array<std::string_view, 8> failure_entry_names = {
    "flatland::core::fail(",
    "flatland::core::record_failure(",
    "flatland::core::detail::fail_check(",
    "flatland::core::detail::FatalCheck::operator=(",
    "flatland::core::detail::NonFatalCheck::operator=(",
    "flatland::core::Checked<long>::fail_operation(",
    "flatland::core::Checked<unsigned long>::fail_operation(",
    "flatland::harness::detail::fail_termination(",
};

// Checked arithmetic fails inside its operators, which are inlined into the caller's frame:
// the innermost names of the first frame shown that are these operators tell nothing either.
constexpr std::string_view checked_operator_name = "flatland::core::operator";
constexpr std::string_view checked_operand_name = "(flatland::core::Checked<";

bool is_checked_operator(const detail::FrameFunction& function) {
    return function.name.starts_with(checked_operator_name) &&
           function.name.find(checked_operand_name) != std::string::npos;
}

// Width of "0x" and sixteen hexadecimal digits: the address column of full backtraces.
constexpr std::size_t address_width = 18;
constexpr std::string_view number_gap = "      ";                    // in place of "NNNN: "
constexpr std::string_view full_name_gap = "                     ";  // address column + " - "
constexpr std::string_view location_lead = "             at ";

bool starts_with_any(const std::vector<detail::FrameFunction>& functions, std::string_view prefix) {
    for (const auto& function : functions) {
        if (function.name.starts_with(prefix)) {
            return true;
        }
    }
    return false;
}

bool is_failure_entry(const std::vector<detail::FrameFunction>& functions) {
    for (const std::string_view name : failure_entry_names) {
        if (starts_with_any(functions, name)) {
            return true;
        }
    }
    return false;
}

void append_padded_left(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() < width) {
        out.append(width - text.size(), ' ');
    }
    out += text;
}

void append_frame_number(std::string& out, std::size_t number) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    append_padded_left(out, std::string_view(digits.data(), end), 4);
    out += ": ";
}

void append_address(std::string& out, std::uintptr_t address) {
    std::array<char, 24> digits{'0', 'x'};
    const auto end =
        std::to_chars(digits.data() + 2, digits.data() + digits.size(), address, 16).ptr;
    append_padded_left(out, std::string_view(digits.data(), end), address_width);
    out += " - ";
}

// The directory that short backtraces show paths relative to, with a trailing separator;
// empty when it cannot be read.
std::string current_directory_prefix() {
    std::array<char, 4096> buffer{};
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        return {};
    }
    std::string prefix(buffer.data());
    if (!prefix.ends_with('/')) {
        prefix += '/';
    }
    return prefix;
}

class BacktraceWriter {
  public:
    BacktraceWriter(std::string& out, BacktraceMode mode, detail::SymbolResolver& symbols)
        : out_(out), full_(mode == BacktraceMode::Full), symbols_(symbols) {
        if (!full_) {
            directory_prefix_ = current_directory_prefix();
        }
    }

    void write() {
        out_ += "stack backtrace:\n";
        // Full backtraces show every frame; short ones visit a bounded number.
        const auto frames = detail::walk_stack(full_ ? SIZE_MAX : short_frame_limit);
        // Short backtraces show nothing until the end marker has gone by.
        bool skipping = !full_;
        bool past_end_marker = false;
        for (const auto& frame : frames) {
            if (frame.address == 0) {
                continue;
            }
            auto functions = symbols_.functions_at(frame.lookup_address);
            if (!full_) {
                if (skipping && past_end_marker && !is_failure_entry(functions)) {
                    // An operator frame of its own (an unoptimised build) is skipped whole.
                    const auto first_own = std::ranges::find_if_not(functions, is_checked_operator);
                    if (functions.empty() || first_own != functions.end()) {
                        skipping = false;
                        functions.erase(functions.begin(), first_own);
                    }
                }
                if (skipping) {
                    past_end_marker =
                        past_end_marker || starts_with_any(functions, end_marker_name);
                    continue;
                }
                if (starts_with_any(functions, begin_marker_name)) {
                    break;
                }
            }
            write_frame(frame.address, functions);
        }
        if (!full_) {
            write_short_note();
        }
    }

    // Frames that another process walked, each address already inside its call. Returns false
    // at the harness's boundary in a short backtrace, after the note, having written nothing of
    // that frame.
    bool write_named_frames(std::span<const std::uintptr_t> lookup_addresses,
                            std::size_t first_number) {
        shown_ = first_number;
        for (const std::uintptr_t address : lookup_addresses) {
            const auto functions = symbols_.functions_at(address);
            if (!full_ && starts_with_any(functions, begin_marker_name)) {
                write_short_note();
                return false;
            }
            write_frame(address, functions);
        }
        return true;
    }

  private:
    void write_short_note() {
        out_ += "note: Some details are omitted, run with `";
        out_ += backtrace_variable;
        out_ += "=full` for a verbose backtrace.\n";
    }

    void write_frame(std::uintptr_t address, const std::vector<detail::FrameFunction>& functions) {
        bool first = true;
        for (const auto& function : functions) {
            if (first) {
                append_frame_number(out_, shown_++);
                if (full_) {
                    append_address(out_, address);
                }
                first = false;
            } else {
                out_ += number_gap;
                if (full_) {
                    out_ += full_name_gap;
                }
            }
            // C++ names carry no trailing hash, so short mode has nothing to strip from them.
            out_ += function.name.empty() ? std::string_view("<unknown>") : function.name;
            out_ += '\n';
            if (function.file) {
                write_location(*function.file, function.line);
            }
        }
    }

    // Full: under the address column, "at" lines up beneath the names. Short has no address
    // column, so the same lead without it.
    void write_location(std::string_view file, std::uint32_t line) {
        if (full_) {
            out_.append(address_width, ' ');
        } else if (!directory_prefix_.empty() && file.starts_with(directory_prefix_)) {
            file.remove_prefix(directory_prefix_.size());
            out_ += location_lead;
            out_ += "./";
            out_ += file;
            append_line(line);
            return;
        }
        out_ += location_lead;
        out_ += file;
        append_line(line);
    }

    void append_line(std::uint32_t line) {
        std::array<char, 16> digits{};
        const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), line).ptr;
        out_ += ':';
        out_.append(digits.data(), end);
        out_ += '\n';
    }

    std::string& out_;
    bool full_;
    std::string directory_prefix_;
    detail::SymbolResolver& symbols_;
    std::size_t shown_ = 0;
};

}  // namespace

void append_backtrace(std::string& out, BacktraceMode mode) {
    const std::lock_guard hold(backtrace_lock);
    detail::SymbolResolver symbols;
    BacktraceWriter(out, mode, symbols).write();
}

bool append_named_frames(std::string& out, std::span<const std::uintptr_t> lookup_addresses,
                         std::size_t first_number) {
    const std::lock_guard hold(backtrace_lock);
    // One for every crash a supervisor names: reading the debug information is the slow part.
    static detail::SymbolResolver symbols;
    return BacktraceWriter(out, backtrace_mode(), symbols)
        .write_named_frames(lookup_addresses, first_number);
}

// The markers must stay frames of their own: not inlined, and the call inside not turned into
// a jump that would replace the marker's frame by the callee's.
[[gnu::noinline]] void call_with_backtrace_boundary(void (*function)(void*), void* context) {
    function(context);
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void call_with_backtrace_boundary(void (*test)()) {
    test();
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void call_at_backtrace_end(void (*function)(void*), void* context) {
    function(context);
    asm volatile("" ::: "memory");
}

}  // namespace flatland::core::detail
