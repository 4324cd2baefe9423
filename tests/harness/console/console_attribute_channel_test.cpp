/*
 * Checks the way from a colour to the bytes on an output, in three layers: the conversion between
 * colour numbers and console bits, ConsoleAttributeChannel as a report drives it, and
 * TextAttributeConsole given raw attribute words. A RecordingOutput sits at the bottom, acting as
 * a terminal or a file, and what reaches it is read back from a Log that the test holds. The log
 * can also make writes or flushes fail. On a terminal colours become escape sequences; on a file
 * the bytes have to be the same as without colour.
 */
#include "console/console_attribute_channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/console_color_bits.hpp"
#include "console/text_attribute_console.hpp"
#include "console_test_support.hpp"
#include "io_error.hpp"

namespace flatland::harness::detail {
namespace {

using testing::RecordingOutput;

// The channel owns its output, so a test can follow it only through log. Members are built in the
// order of declaration, so log has to stand before channel, whose output is given the log; it also
// outlives the channel.
struct AttributeChannelOn {
    RecordingOutput::Log log;
    ConsoleAttributeChannel channel;

    explicit AttributeChannelOn(bool terminal)
        : channel(std::make_unique<RecordingOutput>(log, terminal)) {}
};

// What a report does with a coloured word.
void write_colored(ConsoleChannel& channel, std::string_view word, TermColor color) {
    channel.set_foreground(color);
    channel.write(word);
    channel.reset();
    channel.flush();
}

// Colour numbers have red as 1 and blue as 4, console bits the other way round. The conversion
// swaps these two and keeps green (2) and bright (8): 3 = 1 + 2 becomes 4 + 2 = 6, and 14 = 8 + 4
// + 2 becomes 8 + 1 + 2 = 11. The same swap leads back, so each row is checked in both directions.
TEST(ConsoleColorBits, ConvertBetweenConsoleBitsAndColourNumbers) {
    struct Case {
        int color;
        int bits;
    };
    for (const auto& c : std::vector<Case>{{0, 0},
                                           {1, 4},
                                           {2, 2},
                                           {3, 6},
                                           {4, 1},
                                           {5, 5},
                                           {6, 3},
                                           {7, 7},
                                           {9, 12},
                                           {10, 10},
                                           {14, 11},
                                           {15, 15}}) {
        EXPECT_EQ(console_bits_from_color(static_cast<TermColor>(c.color)), c.bits) << c.color;
        EXPECT_EQ(static_cast<int>(color_from_console_bits(static_cast<std::uint8_t>(c.bits))),
                  c.color)
            << c.bits;
    }
}

TEST(ConsoleAttributeChannel, OnATerminalColoursAndThenRestoresTheUsersTheme) {
    AttributeChannelOn fixture(true);
    EXPECT_EQ(fixture.channel.default_foreground(), TermColor::White);
    EXPECT_EQ(fixture.channel.default_background(), TermColor::Black);

    fixture.channel.write("test a ... ");
    write_colored(fixture.channel, "ok", TermColor::Green);
    // The bars show that text is flushed before each colour change, so a word is out before the
    // colour after it takes effect. The last bar is the flush that ends write_colored.
    EXPECT_EQ(fixture.log.events, "test a ... |\x1b[32mok|\x1b[0m|");
    EXPECT_EQ(fixture.channel.current_foreground(), TermColor::White);

    struct Case {
        int color;
        std::string sequence;
    };
    // Numbers from 8 up are the bright colours, written from 90 on: 9 is 8 + 1 and gives 91.
    // Number 7 is the default foreground and gives a reset instead of 37, which returns to the
    // colours of the user's theme.
    for (const auto& c : std::vector<Case>{{1, "\x1b[31m"},
                                           {3, "\x1b[33m"},
                                           {6, "\x1b[36m"},
                                           {0, "\x1b[30m"},
                                           {9, "\x1b[91m"},
                                           {10, "\x1b[92m"},
                                           {15, "\x1b[97m"},
                                           {7, "\x1b[0m"}}) {
        fixture.log.bytes.clear();
        fixture.channel.set_foreground(static_cast<TermColor>(c.color));
        EXPECT_EQ(fixture.log.bytes, c.sequence) << c.color;
        EXPECT_EQ(fixture.channel.current_foreground(), static_cast<TermColor>(c.color));
    }
}

// Colour is optional and text is not: a failure while setting or resetting a colour is swallowed,
// while write passes its failure on. A failed flush does not even keep the sequence from being
// written.
TEST(ConsoleAttributeChannel, ColourFailuresLeaveTheTextUncoloured) {
    AttributeChannelOn failing_flush(true);
    failing_flush.log.fail_flushes = true;
    EXPECT_NO_THROW(failing_flush.channel.set_foreground(TermColor::Red));
    EXPECT_EQ(failing_flush.log.bytes, "\x1b[31m");

    AttributeChannelOn failing_write(true);
    failing_write.log.fail_writes = true;
    EXPECT_NO_THROW(failing_write.channel.set_foreground(TermColor::Red));
    EXPECT_NO_THROW(failing_write.channel.reset());
    // Plain text still reports its failure.
    EXPECT_THROW(failing_write.channel.write("text"), IoError);
}

// The same words go through two channels, only one of which sets colours. Neither output is a
// terminal, so the bytes have to be equal.
TEST(ConsoleAttributeChannel, RedirectedOutputIsTheSameWithAndWithoutColour) {
    AttributeChannelOn colored(false);
    AttributeChannelOn plain(false);
    EXPECT_EQ(colored.channel.default_foreground(), TermColor::White);
    EXPECT_EQ(colored.channel.default_background(), TermColor::Black);
    for (const auto& [word, color] :
         std::vector<std::pair<std::string, TermColor>>{{"ok", TermColor::Green},
                                                        {"FAILED", TermColor::Red},
                                                        {"ignored", TermColor::Yellow},
                                                        {"bench", TermColor::Cyan}}) {
        colored.channel.write("test x ... ");
        write_colored(colored.channel, word, color);
        plain.channel.write("test x ... ");
        plain.channel.write(word);
        plain.channel.flush();
    }
    EXPECT_EQ(colored.log.bytes, plain.log.bytes);
    // Two empty logs would be equal as well, so this makes sure that text arrived.
    EXPECT_NE(colored.log.bytes.find("FAILED"), std::string::npos);
}

TEST(TextAttributeConsole, ReportsWhiteOnBlackOnlyOnATerminal) {
    RecordingOutput::Log log;
    RecordingOutput file(log, false);
    TextAttributeConsole on_file(file);
    EXPECT_FALSE(on_file.query_mode());
    EXPECT_EQ(on_file.read_attribute(), std::nullopt);
    EXPECT_FALSE(on_file.set_attribute(0x02));
    // Neither a sequence nor a flush reached the file. This has to be checked before the terminal
    // below starts using the same log.
    EXPECT_EQ(log.events, "");

    RecordingOutput terminal(log, true);
    TextAttributeConsole on_terminal(terminal);
    EXPECT_TRUE(on_terminal.query_mode());
    // The low four bits are the foreground, 7 for white, and the next four the background, 0 for
    // black.
    EXPECT_EQ(on_terminal.read_attribute(), 0x07);
}

TEST(TextAttributeConsole, WritesTheBackgroundOnlyWhenItDiffersFromTheReportedOne) {
    RecordingOutput::Log log;
    RecordingOutput terminal(log, true);
    TextAttributeConsole console(terminal);

    // Before any attribute was reported there is no default to leave out.
    EXPECT_TRUE(console.set_attribute(0x07));
    EXPECT_EQ(log.bytes, "\x1b[37;40m");

    // Reading the attribute also sets the default that later calls compare with: 0x07 gave 37;40
    // before and gives a plain reset from here on.
    ASSERT_EQ(console.read_attribute(), 0x07);
    struct Case {
        std::uint16_t attribute;
        std::string sequence;
    };
    // In 0x14 the foreground 4 is red (31) and the background 1 is blue (44); in 0xC2 the
    // background 12 is bright red (101). 0x17 spells out the white as 37, since its background is
    // not the default and a reset would lose it.
    for (const auto& c : std::vector<Case>{{0x07, "\x1b[0m"},
                                           {0x04, "\x1b[31m"},
                                           {0x0F, "\x1b[97m"},
                                           {0x14, "\x1b[31;44m"},
                                           {0xC2, "\x1b[32;101m"},
                                           {0x17, "\x1b[37;44m"}}) {
        log.bytes.clear();
        EXPECT_TRUE(console.set_attribute(c.attribute));
        EXPECT_EQ(log.bytes, c.sequence) << c.attribute;
    }
}

}  // namespace
}  // namespace flatland::harness::detail
