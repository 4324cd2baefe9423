#pragma once

// The channel for a console without a terminal description: colours are changes of the
// console's text attribute, made at the exact boundary of the coloured text.

#include <memory>

#include "console/console_channel.hpp"
#include "console/console_output.hpp"
#include "console/text_attribute_console.hpp"

namespace flatland::harness::detail {

class ConsoleAttributeChannel final : public ConsoleChannel {
  public:
    explicit ConsoleAttributeChannel(std::unique_ptr<ConsoleOutput> output);

    void write(std::string_view text) override;
    void flush() override;
    // Colour changes never fail: a console that cannot show them leaves the text uncoloured.
    void set_foreground(TermColor color) override;
    void reset() override;

    TermColor current_foreground() const { return current_foreground_; }
    TermColor default_foreground() const { return default_foreground_; }
    TermColor default_background() const { return default_background_; }

  private:
    void apply();

    std::unique_ptr<ConsoleOutput> output_;
    TextAttributeConsole console_;
    TermColor current_foreground_ = TermColor::White;
    TermColor default_foreground_ = TermColor::White;
    TermColor default_background_ = TermColor::Black;
};

}  // namespace flatland::harness::detail
