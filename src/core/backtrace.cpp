#include "core/backtrace.hpp"

namespace flatland::core {

void append_backtrace(std::string& out, BacktraceMode /*mode*/) {
    // Frames are not walked yet; the heading keeps the report's layout.
    out += "stack backtrace:\n";
}

}  // namespace flatland::core
