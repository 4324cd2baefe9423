#include "console/console_attribute_channel.hpp"

#include <utility>

#include "console/console_color_bits.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {

ConsoleAttributeChannel::ConsoleAttributeChannel(std::unique_ptr<ConsoleOutput> output)
    : output_(std::move(output)), console_(*output_) {
    if (const auto attribute = console_.read_attribute()) {
        default_foreground_ = color_from_console_bits(*attribute & 0xFU);
        default_background_ = color_from_console_bits((*attribute >> 4) & 0xFU);
    }
    current_foreground_ = default_foreground_;
}

void ConsoleAttributeChannel::write(std::string_view text) {
    output_->write(text);
}

void ConsoleAttributeChannel::flush() {
    output_->flush();
}

void ConsoleAttributeChannel::set_foreground(TermColor color) {
    current_foreground_ = color;
    apply();
}

void ConsoleAttributeChannel::reset() {
    current_foreground_ = default_foreground_;
    apply();
}

void ConsoleAttributeChannel::apply() {
    // Text written so far must appear in the colour it was written in.
    try {
        output_->flush();
    } catch (const IoError&) {
        // A failing output surfaces at the next write or flush of the report.
    }
    const unsigned attribute = console_bits_from_color(current_foreground_) +
                               16U * console_bits_from_color(default_background_);
    static_cast<void>(console_.set_attribute(static_cast<std::uint16_t>(attribute)));
}

}  // namespace flatland::harness::detail
