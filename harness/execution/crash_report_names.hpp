#pragma once

// A worker's crash report, as its signal handler could write it: each frame of the backtrace an
// address with its object and offset. The supervisor, which runs the same program and is not
// held to async-signal-safe calls, names the frames from the debug information.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// The report with its backtrace named: "stack backtrace:" and each frame's functions, files
// and lines. Frames in objects that this process has not loaded, and every other line, stay
// as they are.
std::string with_named_frames(std::string_view report);

}  // namespace flatland::harness::detail
