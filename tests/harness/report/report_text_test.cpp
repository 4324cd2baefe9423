// Pieces of report text: benchmark figures, durations, summaries, UTF-8 repair, JSON escaping
// and the name column.

#include "report/report_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_channel.hpp"
#include "report/bench_figures_text.hpp"
#include "report/console_writes.hpp"
#include "report/json_record.hpp"
#include "report/name_column.hpp"
#include "report_fixtures.hpp"
#include "support/capture_failure.hpp"
#include "utf8.hpp"

namespace flatland::harness::detail::testing {
namespace {

// The spread in brackets is the third figure minus the second, so 1000 and 2000 give "+/- 1,000".
// The fourth is the throughput, and its " = 42 MB/s" part is left out when it is 0.
TEST(BenchFiguresText, SeparatesThousandsAndAlignsTheMedian) {
    struct Case {
        BenchFigures figures;
        std::string text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The median is right-aligned in 11 columns: "999" gets eight spaces, "1,000,000" gets two,
    // and a longer number is printed whole. At most three separators are placed, so the digits in
    // front of the third stay together, as in "1000,000,000,000". Negative and NaN values become
    // 0, and values too large become the 64-bit maximum.
    const std::vector<Case> cases = {
        {{999, 5, 5, 0}, "        999 ns/iter (+/- 0)"},
        {{1e6, 1000, 2000, 42}, "  1,000,000 ns/iter (+/- 1,000) = 42 MB/s"},
        {{0, 0, 0, 0}, "          0 ns/iter (+/- 0)"},
        {{1000, 0, 1001000, 0}, "      1,000 ns/iter (+/- 1,001,000)"},
        {{999.99, 1.5, 2.9, 0}, "        999 ns/iter (+/- 1)"},      // truncated toward zero
        {{12345678901, 0, 0, 0}, "12,345,678,901 ns/iter (+/- 0)"},  // wider than the field
        {{1e12, 0, 0, 0}, "1000,000,000,000 ns/iter (+/- 0)"},
        {{-5, 10, 0, 0}, "          0 ns/iter (+/- 0)"},  // negative median and spread
        {{nan, 0, nan, 0}, "          0 ns/iter (+/- 0)"},
        {{1e30, 0, inf, 7},
         "18446744073,709,551,615 ns/iter (+/- 18446744073,709,551,615) = 7 MB/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(bench_figures_text(c.figures), c.text);
    }
}

TEST(BenchFiguresText, ConvertsToWholeNanosecondsAtTheEdges) {
    // Negative values give 0 and fractions are cut off, not rounded, so 0.999 is still 0.
    EXPECT_EQ(saturating_nanoseconds(-0.5), 0u);
    EXPECT_EQ(saturating_nanoseconds(0.999), 0u);
    // This is 2^64 - 2048, the largest double below 2^64, and it must convert exactly. The next
    // double up, 2^64 itself, no longer fits and gives the maximum instead.
    EXPECT_EQ(saturating_nanoseconds(18446744073709549568.0), 18446744073709549568u);
    EXPECT_EQ(saturating_nanoseconds(18446744073709551616.0),
              std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(thousands_text(1000), "1,000");
    EXPECT_EQ(thousands_text(1000000), "1,000,000");
    // Groups after the first keep their leading zeros: 1002003 must not become "1,2,3".
    EXPECT_EQ(thousands_text(1002003), "1,002,003");
    EXPECT_EQ(thousands_text(999999), "999,999");
}

TEST(ReportText, DurationsHaveThreeDecimals) {
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    // Durations are rounded to the nearest millisecond, unlike benchmark figures: 4.2 ms gives
    // 0.004 and 4.6 ms gives 0.005. Seconds are not split into minutes, so 61.5 s stays "61.500".
    EXPECT_EQ(time_text(microseconds(4200)), " <0.004s>");
    EXPECT_EQ(time_text(nanoseconds(0)), " <0.000s>");
    EXPECT_EQ(time_text(microseconds(4600)), " <0.005s>");
    EXPECT_EQ(time_text(std::chrono::seconds(61) + milliseconds(500)), " <61.500s>");
    EXPECT_EQ(seconds_text(milliseconds(1)), "0.001s");
}

TEST(ReportText, RunStartAndSummary) {
    // Only a count of exactly 1 takes the singular; 0 is plural.
    EXPECT_EQ(run_start_text(0), "\nrunning 0 tests\n");
    EXPECT_EQ(run_start_text(1), "\nrunning 1 test\n");
    EXPECT_EQ(run_start_text(2), "\nrunning 2 tests\n");

    RunTally tally;
    tally.passed = 3;
    tally.failed = 2;
    tally.ignored = 4;
    tally.measured = 5;
    tally.filtered_out = 6;
    EXPECT_EQ(summary_text(tally),
              ". 3 passed; 2 failed; 4 ignored; 5 measured; 6 filtered out\n\n");
    // Allowed failures are kept apart in the tally but added to the failed figure in the text: 2 +
    // 1 gives "3 failed (1 allowed)". With none allowed, the bracket is left out.
    tally.allowed_fail = 1;
    EXPECT_EQ(summary_text(tally),
              ". 3 passed; 3 failed (1 allowed); 4 ignored; 5 measured; 6 filtered out\n\n");
}

TEST(LossyUtf8, ReplacesEachInvalidSequenceOnce) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string fffd = "\xEF\xBF\xBD";
    // A cut-off but so far valid start, such as E2 82, is replaced as one unit. Where the second
    // byte can't follow the first, as in ED A0 or F4 90, the first byte is replaced alone and
    // decoding resumes at the next, so each of those bytes gives its own U+FFFD. The literal after
    // "\xFF" is split because "b" would otherwise be read as another hex digit. The NUL case
    // passes its length because the string would otherwise end at the NUL.
    const std::vector<Case> cases = {
        {"plain ascii\n", "plain ascii\n"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xE2\x82", fffd},                               // truncated at the end
        {"\xF0\x9F\x98x", fffd + "x"},                    // truncated before an ASCII byte
        {"\xC0\xAF", fffd + fffd},                        // overlong form
        {"\xED\xA0\x80", fffd + fffd + fffd},             // surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},  // beyond U+10FFFF
        {"\x80\x80", fffd + fffd},                        // stray continuation bytes
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lossy_utf8(c.bytes), c.text);
    }
}

TEST(FirstUtf8Sequence, GivesTheValueOfAWellFormedCharacter) {
    struct Case {
        std::string bytes;
        std::size_t length;
        bool well_formed;
        char32_t code_point;
    };
    // Only the first sequence counts, so the "x" after C3 A9 does not add to the length. The cases
    // include the lowest code points of two, three and four bytes (0x80, 0x800, 0x10000) and the
    // highest of all, 0x10FFFF. For ill-formed input the length is the number of bytes to replace
    // together: 2 for the cut-off E2 82, but 1 for the surrogate.
    const std::vector<Case> cases = {
        {"a", 1, true, U'a'},
        {std::string(1, '\0'), 1, true, 0},
        {"\x7F", 1, true, 0x7F},
        {"\xC2\x80", 2, true, 0x80},
        {"\xC3\xA9x", 2, true, 0xE9},
        {"\xE0\xA0\x80", 3, true, 0x800},
        {"\xE2\x82\xAC", 3, true, 0x20AC},
        {"\xEF\xBF\xBE", 3, true, 0xFFFE},
        {"\xEF\xBF\xBF", 3, true, 0xFFFF},
        {"\xF0\x90\x80\x80", 4, true, 0x10000},
        {"\xF4\x8F\xBF\xBF", 4, true, 0x10FFFF},
        {"\xE2\x82", 2, false, 0},
        {"\xFF", 1, false, 0},
        {"\xED\xA0\x80", 1, false, 0},
    };
    for (const Case& c : cases) {
        const Utf8Sequence sequence = first_utf8_sequence(c.bytes);
        EXPECT_EQ(sequence.length, c.length) << ::testing::PrintToString(c.bytes);
        // The flag has to be checked as well as the value, since a code point of 0 stands both for
        // a real NUL and for an ill-formed sequence.
        EXPECT_EQ(sequence.well_formed, c.well_formed) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(sequence.code_point, c.code_point) << ::testing::PrintToString(c.bytes);
    }
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControlCharacters) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const std::vector<Case> cases = {
        {"\"", R"(\")"},
        {"\\", R"(\\)"},
        {"\b\t\n\f\r", R"(\b\t\n\f\r)"},
        {std::string(1, '\0'), R"(\u0000)"},
        {"\x0b", R"(\u000b)"},
        {"\x1b[32m", R"(\u001b[32m)"},
        {"\x1f", R"(\u001f)"},
        {"\x7f", R"(\u007f)"},
        {"a\"b\n", R"(a\"b\n)"},
        {"/ ' ~ \xC3\xA9", "/ ' ~ \xC3\xA9"},
        {"\xFF", "\xEF\xBF\xBD"},
        {"color::color_type::tests::test_from_hex", "color::color_type::tests::test_from_hex"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_escape(c.text), c.escaped);
    }
}

TEST(JsonRecord, LineFeedInsideARecordIsAFailedCheck) {
    FakeChannel channel;
    const auto failure =
        flatland::testing::capture_failure([&] { JsonRecord::write_piece(channel, "a\nb"); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->message.find("line feed"), std::string::npos) << failure->message;
    // The check comes before the write, so not even the "a" in front of the line feed reaches the
    // channel.
    EXPECT_EQ(channel.text, "");
}

// Pieces are left for the report to flush once its event is written.
TEST(ConsoleWrites, ColourSurroundsTheWordOnlyWhenOn) {
    FakeChannel coloured;
    write_coloured(coloured, true, "ok", TermColor::Green);
    // The fake channel records colour changes as text, which lets the order be compared: colour
    // on, word, reset.
    EXPECT_EQ(coloured.text, "<fg 2>ok<reset>");
    FakeChannel plain;
    write_coloured(plain, false, "ok", TermColor::Green);
    write_plain(plain, "!");
    EXPECT_EQ(plain.text, "ok!");
    // The counts are unsigned, so a sum of 0 means that neither channel was flushed.
    EXPECT_EQ(coloured.flushes + plain.flushes, 0u);
}

TEST(NameColumn, WidthComesFromTheLongestBenchmarkName) {
    struct Case {
        std::string title;
        std::vector<TestDescriptor> tests;
        std::uint64_t width;
    };
    // The width is the name length of the test with the greatest aligned length, and a plain
    // test's aligned length is 0. So "bench" gives 5 despite the longer test name beside it. An
    // empty benchmark name also has length 0 and ties with "xyz", which comes last and gives 3.
    const std::vector<Case> cases = {
        {"no tests", {}, 0},
        // With no benchmark every aligned length is 0 and the last test wins the tie.
        {"tests only", {unit_test("aaaa"), unit_test("bbbbbbbb"), unit_test("cc")}, 2},
        {"a benchmark", {unit_test("a_very_long_test"), benchmark("bench"), unit_test("x")}, 5},
        {"two benchmarks", {benchmark("longer_bench"), benchmark("short")}, 12},
        {"empty benchmark name", {benchmark(""), unit_test("xyz")}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(name_column_width(c.tests), c.width);
    }
}

TEST(NameColumn, PadsOnlyBenchmarksInBenchmarkMode) {
    // The first value is the width and the second turns benchmark mode on. "b" gets seven spaces
    // to reach 8 columns, while the 13 characters of "longer_than_8" are neither cut nor padded.
    const NameColumn column{8, true};
    EXPECT_EQ(column.display(benchmark("b")), "b       ");
    EXPECT_EQ(column.display(benchmark("longer_than_8")), "longer_than_8");
    EXPECT_EQ(column.display(unit_test("t")), "t");
    // With the mode off, even a benchmark keeps its bare name. The parentheses stop the macro from
    // splitting its argument at the comma inside the braces.
    EXPECT_EQ((NameColumn{8, false}).display(benchmark("b")), "b");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
