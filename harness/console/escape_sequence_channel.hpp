#pragma once

// The channel for a terminal described by a capability entry: colour changes are escape
// sequences written into the text stream.

#include <memory>

#include "console/console_channel.hpp"
#include "console/console_output.hpp"
#include "console/terminfo_entry.hpp"
#include "console/terminfo_expansion.hpp"

namespace flatland::harness::detail {

class EscapeSequenceChannel final : public ConsoleChannel {
  public:
    EscapeSequenceChannel(TerminfoEntry entry, std::unique_ptr<ConsoleOutput> output);

    void write(std::string_view text) override;
    void flush() override;
    // Throws IoError also when the entry's colour string is malformed.
    void set_foreground(TermColor color) override;
    void reset() override;

    const TerminfoEntry& entry() const { return entry_; }
    // The entry's "colors", or 0 when it cannot set both foreground and background.
    int color_count() const { return color_count_; }

  private:
    void write_capability(const std::string& capability,
                          const std::vector<TerminfoValue>& parameters);

    TerminfoEntry entry_;
    int color_count_;
    TerminfoStaticVariables static_variables_;
    std::unique_ptr<ConsoleOutput> output_;
};

}  // namespace flatland::harness::detail
