#pragma once

#include <string>

#include "core/failure.hpp"

namespace flatland::core {

// Appends the backtrace of the calling thread in the given mode (Short or Full), starting
// with the line "stack backtrace:".
void append_backtrace(std::string& out, BacktraceMode mode);

}  // namespace flatland::core
