// Fuzz target of the compiled terminfo reader and the parameterised-string expansion.
// The first byte selects what the rest is: a compiled entry (then used by a channel), or a
// capability string expanded with numeric or with mixed string and numeric parameters.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_output.hpp"
#include "console/escape_sequence_channel.hpp"
#include "console/terminfo_entry.hpp"
#include "console/terminfo_expansion.hpp"
#include "io_error.hpp"

namespace {

using namespace flatland::harness::detail;

class DiscardingOutput final : public ConsoleOutput {
  public:
    bool is_terminal() const override { return false; }
    void write(std::string_view) override {}
    void flush() override {}
};

void expand_quietly(std::string_view text, const std::vector<TerminfoValue>& parameters,
                    TerminfoStaticVariables& statics) {
    try {
        expand_terminfo_string(text, parameters, statics);
    } catch (const TerminfoExpansionError&) {
    }
}

void fuzz_entry(std::span<const unsigned char> data) {
    auto entry = parse_terminfo_entry(data);
    if (!entry) {
        return;
    }
    TerminfoStaticVariables statics;
    for (const auto& text : entry->strings) {
        if (text) {
            expand_quietly(*text, {1, 2}, statics);
        }
    }
    EscapeSequenceChannel channel(std::move(*entry), std::make_unique<DiscardingOutput>());
    for (int color = 0; color < 16; ++color) {
        try {
            channel.set_foreground(static_cast<TermColor>(color));
            channel.reset();
        } catch (const IoError&) {
        }
    }
}

void fuzz_expansion(std::string_view text, bool with_strings) {
    const std::vector<TerminfoValue> numbers = {2, 10, 255, -1, INT_MIN, INT_MAX, 0, 7, 9};
    const std::vector<TerminfoValue> mixed = {std::string("ab"), 3, std::string(), -5,
                                              std::string("%p1%d")};
    TerminfoStaticVariables statics;
    // Twice, so that static variables set by the first run are read by the second.
    expand_quietly(text, with_strings ? mixed : numbers, statics);
    expand_quietly(text, with_strings ? mixed : numbers, statics);
    remove_terminfo_padding(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::span<const unsigned char> rest(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());
    switch (data[0] % 3) {
        case 0:
            fuzz_entry(rest);
            break;
        case 1:
            fuzz_expansion(text, false);
            break;
        default:
            fuzz_expansion(text, true);
            break;
    }
    return 0;
}
