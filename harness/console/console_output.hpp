#pragma once

// Standard output as the console channels see it. The real one is stdio_console_output.hpp;
// tests put a recording terminal in its place.

#include <string_view>

namespace flatland::harness::detail {

class ConsoleOutput {
  public:
    virtual ~ConsoleOutput() = default;
    // Whether the output is an interactive terminal (rather than a file or a pipe).
    virtual bool is_terminal() const = 0;
    // Both throw IoError when the output cannot be written.
    virtual void write(std::string_view bytes) = 0;
    virtual void flush() = 0;
};

}  // namespace flatland::harness::detail
