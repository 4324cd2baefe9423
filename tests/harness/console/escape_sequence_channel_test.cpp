/*
 * Checks the escape sequence channel and the expansion of terminfo strings in two ways. The
 * parameterized tests read entries installed on the system and compare the results with what tput
 * prints for the same terminal. The remaining tests build small entries, in memory or with tic, to
 * reach cases an installed entry may not have: missing capabilities, odd colour counts, malformed
 * strings and failing output. In both, a ChannelOnEntry owns the channel and the log that receives
 * its bytes.
 */
#include "console/escape_sequence_channel.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/terminfo_capability.hpp"
#include "console/terminfo_file.hpp"
#include "console/terminfo_search.hpp"
#include "console_test_support.hpp"
#include "io_error.hpp"
#include "support/process.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::harness::detail {
namespace {

namespace cap = terminfo_capability;
using testing::RecordingOutput;

// The standard output of one tput run; ok is true when it exited with code 0, which the tests take
// to mean that the terminal has the capability.
struct Tput {
    std::string out;
    bool ok;
};

// What the system's own terminfo tool prints for a capability of a terminal.
Tput tput(const std::string& term, std::vector<std::string> arguments) {
    // Static, so that the program is searched for once and not on each call.
    static const auto program = testing::find_program("tput");
    if (!program) {
        throw std::runtime_error("tput is not installed");
    }
    testing::ProcessSpec spec;
    spec.program = *program;
    spec.args = std::move(arguments);
    // The two database variables carry no value, to match the empty environment installed_entry
    // searches with; otherwise tput and the parser could read different entries.
    spec.env = {{"TERM", term}, {"TERMINFO", std::nullopt}, {"TERMINFO_DIRS", std::nullopt}};
    const auto result = testing::run_process(spec);
    return {result.out, result.exit_code == 0};
}

// Gives no entry both when no file is found for the name and when the file cannot be parsed; the
// tests skip in either case.
std::optional<TerminfoEntry> installed_entry(const std::string& name) {
    const testing::FakeEnvironment system_only({});
    const auto path = find_terminfo_file(name, system_only.lookup());
    return path ? read_terminfo_file(*path) : std::nullopt;
}

// A channel on an entry with the given strings; the log receives what it writes.
struct ChannelOnEntry {
    // Must stay ahead of the channel: the channel's output holds a reference to it, so it has to
    // be constructed first and destroyed last.
    RecordingOutput::Log log;
    EscapeSequenceChannel channel;

    explicit ChannelOnEntry(TerminfoEntry entry)
        : channel(std::move(entry), std::make_unique<RecordingOutput>(log, false)) {}
};

// Builds an entry in memory without tic. Capabilities that are not listed stay absent, and a
// colour count of nullopt leaves max_colors absent too.
TerminfoEntry entry_with(std::optional<int> colors,
                         std::vector<std::pair<std::size_t, std::string>> strings) {
    TerminfoEntry entry;
    entry.names = "made|made in the test";
    entry.numbers.resize(cap::max_colors + 1);
    entry.numbers[cap::max_colors] = colors;
    // The table ends at set_a_background, so the indices in the argument must not be higher than
    // that one.
    entry.strings.resize(cap::set_a_background + 1);
    for (auto& [index, text] : strings) {
        entry.strings[index] = std::move(text);
    }
    return entry;
}

// The parameter is the name of a terminal; a test skips when the system has no entry for it.
class InstalledEntries : public ::testing::TestWithParam<std::string> {};

TEST_P(InstalledEntries, ExpandLikeTput) {
    const std::string& name = GetParam();
    const auto entry = installed_entry(name);
    if (!entry) {
        GTEST_SKIP() << name << " is not installed";
    }

    const Tput colors = tput(name, {"colors"});
    ASSERT_TRUE(colors.ok);
    // tput prints -1 for a number the terminal lacks, hence the substitute value.
    EXPECT_EQ(std::to_string(entry->number(cap::max_colors).value_or(-1)) + "\n", colors.out);

    // The values lie below 8, from 8 to 15 and above 15, because a setaf string may treat these
    // ranges differently.
    for (const int color : {0, 1, 2, 3, 6, 7, 10, 15, 200}) {
        const Tput expected = tput(name, {"setaf", std::to_string(color)});
        const std::string* setaf = entry->string(cap::set_a_foreground);
        // The entry must have the string exactly when tput succeeds, so a capability missed by the
        // parser fails here instead of being passed over.
        ASSERT_EQ(setaf != nullptr, expected.ok) << "setaf " << color;
        if (setaf) {
            EXPECT_EQ(expand_terminfo_string(*setaf, {color}), expected.out) << "setaf " << color;
        }
    }

    // sgr takes nine on/off parameters with conditionals and arithmetic in most entries.
    const std::vector<std::vector<int>> sgr_parameters = {{0, 0, 0, 0, 0, 0, 0, 0, 0},
                                                          {1, 0, 0, 0, 0, 1, 0, 0, 0},
                                                          {0, 1, 0, 1, 0, 0, 1, 0, 1},
                                                          {1, 1, 1, 1, 1, 1, 1, 1, 1}};
    for (const auto& parameters : sgr_parameters) {
        std::vector<std::string> arguments = {"sgr"};
        std::vector<TerminfoValue> values;
        // The same nine values go to tput as text and to the expansion as integers.
        for (const int p : parameters) {
            arguments.push_back(std::to_string(p));
            values.emplace_back(p);
        }
        const Tput expected = tput(name, arguments);
        const std::string* sgr = entry->string(cap::set_attributes);
        ASSERT_EQ(sgr != nullptr, expected.ok);
        if (sgr) {
            EXPECT_EQ(expand_terminfo_string(*sgr, values), expected.out);
        }
    }
}

TEST_P(InstalledEntries, ChannelWritesWhatTputPrints) {
    const std::string& name = GetParam();
    auto entry = installed_entry(name);
    if (!entry) {
        GTEST_SKIP() << name << " is not installed";
    }
    // Taken before the entry is moved into the fixture. Colours count only when both strings are
    // present, the rule ColoursNeedBothSetafAndSetab checks on its own.
    const bool has_colors = entry->string(cap::set_a_foreground) != nullptr &&
                            entry->string(cap::set_a_background) != nullptr;
    const int colors = has_colors ? entry->number(cap::max_colors).value_or(0) : 0;
    ChannelOnEntry fixture(std::move(*entry));
    EXPECT_EQ(fixture.channel.color_count(), colors);

    // Bright green is shown as green where the terminal has only eight colours.
    fixture.channel.set_foreground(static_cast<TermColor>(10));
    // With 256 colours 10 stays 10; with 8 it becomes 10 - 8 = 2.
    const int shown = colors > 10 ? 10 : 2;
    const std::string expected_color =
        colors > 0 ? tput(name, {"setaf", std::to_string(shown)}).out : "";
    EXPECT_EQ(fixture.log.bytes, expected_color);

    // Drops the colour sequence, so that the next comparison sees the reset alone.
    fixture.log.bytes.clear();
    fixture.channel.reset();
    std::string expected_reset;
    // Tried in the channel's own order of preference; the first one tput accepts is the expected
    // text. If it accepts none of them, the reset must write nothing.
    for (std::vector<std::string> reset : {std::vector<std::string>{"sgr0"},
                                           {"sgr", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
                                           {"op"}}) {
        if (const Tput t = tput(name, reset); t.ok) {
            expected_reset = t.out;
            break;
        }
    }
    EXPECT_EQ(fixture.log.bytes, expected_reset);
}

INSTANTIATE_TEST_SUITE_P(Database, InstalledEntries,
                         ::testing::Values("xterm", "xterm-256color", "linux", "screen",
                                           "xterm-mono", "dumb", "vt100"),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "xterm-256color" becomes "xterm_256color".
                             std::string name = info.param;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A channel without usable colours ignores set_foreground but still resets, since the reset
// depends on other strings.
TEST(EscapeSequenceChannel, ColoursNeedBothSetafAndSetab) {
    ChannelOnEntry without_setab(
        entry_with(8, {{cap::set_a_foreground, "\x1b[3%p1%dm"}, {cap::exit_attribute_mode, "R"}}));
    EXPECT_EQ(without_setab.channel.color_count(), 0);
    without_setab.channel.set_foreground(TermColor::Green);
    EXPECT_EQ(without_setab.log.bytes, "");
    without_setab.channel.reset();
    EXPECT_EQ(without_setab.log.bytes, "R");

    ChannelOnEntry without_count(
        entry_with(std::nullopt, {{cap::set_a_foreground, "F"}, {cap::set_a_background, "B"}}));
    EXPECT_EQ(without_count.channel.color_count(), 0);
    without_count.channel.set_foreground(TermColor::Red);
    EXPECT_EQ(without_count.log.bytes, "");
}

TEST(EscapeSequenceChannel, ReducesBrightColoursOnlyWhenTheTerminalLacksThem) {
    // Gives 3 and the colour below 8, 9 and the colour less 8 below 16, and the 38;5 form from 16
    // on. The output thus shows whether the channel reduced the colour first: 10 comes out as 92
    // when passed on unchanged and as 32 after reduction to 2.
    const std::string setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    struct Case {
        int colors;
        int color;
        std::string expected;
    };
    // With two colours, 3 is not a bright colour and is out of range, so nothing is written; 9
    // becomes 9 - 8 = 1, which is in range and gives 31.
    for (const auto& c : std::vector<Case>{{8, 10, "\x1b[32m"},
                                           {8, 15, "\x1b[37m"},
                                           {8, 7, "\x1b[37m"},
                                           {16, 10, "\x1b[92m"},
                                           {256, 9, "\x1b[91m"},
                                           {256, 3, "\x1b[33m"},
                                           // Too few colours even after the reduction.
                                           {2, 3, ""},
                                           {2, 9, "\x1b[31m"}}) {
        ChannelOnEntry fixture(
            entry_with(c.colors, {{cap::set_a_foreground, setaf}, {cap::set_a_background, "B"}}));
        fixture.channel.set_foreground(static_cast<TermColor>(c.color));
        EXPECT_EQ(fixture.log.bytes, c.expected) << c.colors << " colours, colour " << c.color;
    }
}

TEST(EscapeSequenceChannel, ResetUsesTheFirstOfSgr0SgrAndOp) {
    struct Case {
        std::vector<std::pair<std::size_t, std::string>> strings;
        std::string expected;
    };
    // A reset passes zeros, so the %p1 condition is false, the ";7" part is left out and "\x1b[0m"
    // remains.
    const std::string sgr = "\x1b[0%?%p1%t;7%;m";
    // The cases take away the preferred string one at a time. The fourth has a padding mark, $<2>,
    // which must not reach the output, and the last has no reset string and writes nothing.
    for (const auto& c : std::vector<Case>{
             {{{cap::exit_attribute_mode, "A"}, {cap::set_attributes, sgr}, {cap::orig_pair, "C"}},
              "A"},
             {{{cap::set_attributes, sgr}, {cap::orig_pair, "C"}}, "\x1b[0m"},
             {{{cap::orig_pair, "\x1b[39;49m"}}, "\x1b[39;49m"},
             {{{cap::exit_attribute_mode, "\x1b[m$<2>"}}, "\x1b[m"},
             {{}, ""}}) {
        ChannelOnEntry fixture(entry_with(8, c.strings));
        fixture.channel.reset();
        EXPECT_EQ(fixture.log.bytes, c.expected);
    }
}

TEST(EscapeSequenceChannel, CompiledEntryWithOnlyOpResetsThroughOp) {
    testing::ScratchDirectory scratch;
    // The name has to match the first name in the source, since compile_terminfo looks for the
    // entry file under it.
    const auto path = testing::compile_terminfo(
        scratch.path(), "oponly",
        "oponly|colours without attributes,\n"
        "\tcolors#8, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, op=\\E[39;49m,\n");
    auto entry = read_terminfo_file(path);
    ASSERT_TRUE(entry);
    ChannelOnEntry fixture(std::move(*entry));
    fixture.channel.write("plain ");
    fixture.channel.set_foreground(TermColor::Cyan);
    fixture.channel.write("cyan");
    fixture.channel.reset();
    EXPECT_EQ(fixture.log.bytes, "plain \x1b[36mcyan\x1b[39;49m");
}

TEST(EscapeSequenceChannel, MalformedStringsAndWriteFailuresAreIoErrors) {
    // One string has an unknown operator, the other a conditional that is never finished. The log
    // stays empty, so no part of a string is written before its error is found.
    ChannelOnEntry malformed(entry_with(8, {{cap::set_a_foreground, "\x1b[3%p1%zm"},
                                            {cap::set_a_background, "B"},
                                            {cap::exit_attribute_mode, "%?"}}));
    EXPECT_THROW(malformed.channel.set_foreground(TermColor::Red), IoError);
    EXPECT_THROW(malformed.channel.reset(), IoError);
    EXPECT_EQ(malformed.log.bytes, "");

    // Both colour strings are needed here: without setab, set_foreground would write nothing and
    // could not fail.
    ChannelOnEntry failing(entry_with(
        8, {{cap::set_a_foreground, "F"}, {cap::set_a_background, "B"}, {cap::orig_pair, "O"}}));
    // Works after construction because the output reads the switches through its reference to this
    // log.
    failing.log.fail_writes = true;
    EXPECT_THROW(failing.channel.write("text"), IoError);
    EXPECT_THROW(failing.channel.set_foreground(TermColor::Red), IoError);
    EXPECT_THROW(failing.channel.reset(), IoError);
    failing.log.fail_flushes = true;
    EXPECT_THROW(failing.channel.flush(), IoError);
}

}  // namespace
}  // namespace flatland::harness::detail
