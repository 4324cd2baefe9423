#pragma once

// Standard output with a settable foreground colour: every report and the listing write
// through one channel, created once on the main thread.

#include <cstdint>
#include <memory>
#include <string_view>

namespace flatland::harness::detail {

// The usual eight-colour numbering; 8 to 15 are the bright forms of 0 to 7.
enum class TermColor : std::uint8_t {
    Black = 0,
    Red = 1,
    Green = 2,
    Yellow = 3,
    Blue = 4,
    Magenta = 5,
    Cyan = 6,
    White = 7,
};

// Every operation throws IoError when standard output cannot be written.
class ConsoleChannel {
  public:
    virtual ~ConsoleChannel() = default;
    virtual void write(std::string_view text) = 0;
    virtual void flush() = 0;
    virtual void set_foreground(TermColor color) = 0;
    virtual void reset() = 0;
};

}  // namespace flatland::harness::detail
