/*
 * Turns colour requests into byte sequences by expanding strings from the terminal's own entry,
 * and passes plain text through unchanged. The colour count is worked out once, at construction,
 * and every foreground change is checked against it. Colour changes and resets share one helper,
 * which keeps the static variables from call to call and turns expansion errors into IoError.
 */
#include "console/escape_sequence_channel.hpp"

#include <utility>

#include "console/terminfo_capability.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {

namespace {

int color_count_of(const TerminfoEntry& entry) {
    namespace cap = terminfo_capability;
    if (entry.string(cap::set_a_foreground) == nullptr ||
        entry.string(cap::set_a_background) == nullptr) {
        return 0;
    }
    return entry.number(cap::max_colors).value_or(0);
}

}  // namespace

// color_count_ is computed from the member entry_, not from the moved-from parameter, so entry_
// must stay declared before it.
EscapeSequenceChannel::EscapeSequenceChannel(TerminfoEntry entry,
                                             std::unique_ptr<ConsoleOutput> output)
    : entry_(std::move(entry)), color_count_(color_count_of(entry_)), output_(std::move(output)) {}

void EscapeSequenceChannel::write(std::string_view text) {
    output_->write(text);
}

void EscapeSequenceChannel::flush() {
    output_->flush();
}

void EscapeSequenceChannel::set_foreground(TermColor color) {
    int number = static_cast<int>(color);
    // A bright colour the terminal lacks is shown as its normal form.
    if (number >= 8 && number <= 15 && number >= color_count_) {
        number -= 8;
    }
    // With 8 colours, 9 has become 1 and passes; with 0 colours even 1 stops here and nothing is
    // written.
    if (number >= color_count_) {
        return;
    }
    // color_count_ > 0 means that setaf exists.
    write_capability(*entry_.string(terminfo_capability::set_a_foreground), {number});
}

void EscapeSequenceChannel::reset() {
    namespace cap = terminfo_capability;
    for (const std::size_t index :
         {cap::exit_attribute_mode, cap::set_attributes, cap::orig_pair}) {
        if (const std::string* capability = entry_.string(index)) {
            write_capability(*capability, {});
            return;
        }
    }
}

void EscapeSequenceChannel::write_capability(const std::string& capability,
                                             const std::vector<TerminfoValue>& parameters) {
    // The expansion finishes before any output, so a malformed capability never leaves half a
    // sequence on the terminal.
    std::string sequence;
    try {
        sequence = expand_terminfo_string(capability, parameters, static_variables_);
    } catch (const TerminfoExpansionError& error) {
        throw IoError(std::string(error.what()) + " in the entry for terminal '" +
                      entry_.primary_name() + "'");
    }
    output_->write(sequence);
}

}  // namespace flatland::harness::detail
