// The three report formats over the same runs, byte for byte, and their colour calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fake_channel.hpp"
#include "report/json_report.hpp"
#include "report/pretty_report.hpp"
#include "report/report_sink.hpp"
#include "report/terse_report.hpp"
#include "report_fixtures.hpp"

namespace flatland::harness::detail::testing {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Gives each test kind the same pair of limits, 50 ms and 100 ms, so the scenarios do not depend
// on the kind of their tests.
TimeDisplay plain_unit_thresholds() {
    TimeDisplay display;
    display.thresholds.fill({milliseconds(50), milliseconds(100)});
    return display;
}

// Builds the writer for a format on the caller's channel, which has to outlive it. Only Pretty
// receives the time display, and Json receives none of the console options, so a colour flag or
// name column passed along with Json has no effect.
std::unique_ptr<ReportWriter> make_writer(ReportFormat format, FakeChannel& channel, bool colour,
                                          std::optional<TimeDisplay> times, NameColumn names,
                                          bool multithreaded) {
    switch (format) {
        case ReportFormat::Pretty:
            return std::make_unique<PrettyReport>(channel, colour, times, names, multithreaded);
        case ReportFormat::Terse:
            return std::make_unique<TerseReport>(channel, colour, names, multithreaded);
        // Json leaves the switch and is built by the final return, so the function returns a
        // writer on every path and the switch still names each format.
        case ReportFormat::Json:
            break;
    }
    return std::make_unique<JsonReport>(channel);
}

// What one replay produces: the complete channel text and the verdict returned by the sink's
// finish.
struct Outcome {
    std::string text;
    bool success = false;
};

// Replays a run through a new channel, writer, tally and sink, so that calls share no state and
// one SerialRun can be used for several formats. Besides returning the text, it checks the
// flushing rules, so each test that calls it covers those too. The writer is always
// single-threaded with an unaligned name column.
Outcome report(ReportFormat format, const SerialRun& run, bool show_output, bool colour = false) {
    // Declared before the writer so that it is destroyed after it; the writer keeps writing to
    // this channel.
    FakeChannel channel;
    const auto writer =
        make_writer(format, channel, colour, plain_unit_thresholds(), NameColumn{}, false);
    RunTally tally;
    // The choice to show the output of passing tests travels in the tally, not in the writer,
    // which is built without it.
    tally.show_output = show_output;
    // The sink gets a plain pointer, so ownership stays with the unique_ptr above, which must live
    // until finish has returned.
    ReportSink sink(tally, {writer.get()});
    // The console shows the report up to the last event: nothing stays unflushed after one.
    std::size_t events = 0;
    // The callback runs after each event and checks the channel at once. A check at the end alone
    // would miss text that was held back and flushed by a later event; the count tells which event
    // left it behind.
    run.send_to(sink, [&] {
        ++events;
        EXPECT_EQ(channel.unflushed_writes, 0u) << "after event " << events;
    });
    // Finishing writes the closing summary and returns the verdict. It happens outside send_to, so
    // the flush check has to be repeated after it.
    const bool success = sink.finish();
    EXPECT_EQ(channel.unflushed_writes, 0u);
    // Counting newlines counts records, because a newline inside a JSON string is written as an
    // escape. A run of one passing test has four records: suite started, test started, test
    // result, suite result. It must therefore show exactly four flushes.
    if (format == ReportFormat::Json) {
        // One flush per record line.
        EXPECT_EQ(channel.flushes, static_cast<std::size_t>(
                                       std::count(channel.text.begin(), channel.text.end(), '\n')));
    } else {
        // One flush per event at most (the run's end counts as one), however many pieces.
        EXPECT_LE(channel.flushes, events + 1);
    }
    return {channel.text, success};
}

// One run with its expected text in all three formats. The scenarios are written as positional
// lists, so reordering these fields would change the meaning of the entries.
struct Scenario {
    std::string title;
    std::vector<FinishedTest> results;
    std::uint64_t filtered_out = 0;
    // Input to the run, whereas success just below is an expected result. In the positional lists
    // the two stand side by side: "false, true" means output not requested and a run that
    // succeeds.
    bool show_output = false;
    bool success = true;
    std::string pretty;
    std::string terse;
    std::string json;
};

// Builds the table of runs. The JSON records are raw strings, in which \n stays two characters, so
// the real line ends are added as separate ordinary literals between them.
std::vector<Scenario> scenarios() {
    const std::string from_hex = "color::color_type::tests::test_from_hex";
    std::vector<Scenario> all;

    // The five filtered-out tests appear only in the closing counts: the header and the JSON
    // test_count both say 1. The terse character row has no line end of its own; the newline after
    // the dot is the one that opens the summary.
    all.push_back({
        "one passing test, five filtered out",
        {finished(unit_test("color::color_type::tests::test_from_hex"), TestOutcome::Ok)},
        5,
        false,
        true,
        "\n"
        "running 1 test\n"
        "test color::color_type::tests::test_from_hex ... ok\n"
        "\n"
        "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out\n"
        "\n",
        "\nrunning 1 test\n"
        ".\n"
        "test result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 5 filtered out\n\n",
        R"({ "type": "suite", "event": "started", "test_count": 1 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "color::color_type::tests::test_from_hex" })"
        "\n"
        R"({ "type": "test", "name": "color::color_type::tests::test_from_hex", "event": "ok" })"
        "\n"
        R"({ "type": "suite", "event": "ok", "passed": 1, "failed": 0, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 5 })"
        "\n",
    });

    // Output blocks keep arrival order; the name list is sorted; a passing test's output is
    // not shown without show_output.
    const std::string failures_section =
        "\nfailures:\n"
        "\n"
        "---- z::fails_loudly stdout ----\nboom\n\n"
        "---- m::wrong_panic stdout ----\nnote: test did not panic as expected\n"
        "\nfailures:\n"
        "    b::fails_quietly\n"
        "    m::wrong_panic\n"
        "    z::fails_loudly\n"
        "\ntest result: FAILED. 1 passed; 3 failed; 0 ignored; 0 measured; 0 filtered out\n\n";
    // The results arrive as a, z, b, m. The blocks show z and then m, whose message becomes a note
    // line; b has neither output nor message, so it gets no block but is still in the name list.
    // The passing test's "quiet" text is absent from JSON as well. One pass and three failures
    // make the run fail.
    all.push_back({
        "failures with and without output",
        {finished(unit_test("a::passes"), TestOutcome::Ok, "quiet\n"),
         finished(unit_test("z::fails_loudly"), TestOutcome::Failed, "boom\n"),
         finished(unit_test("b::fails_quietly"), TestOutcome::Failed),
         failed_with_message(unit_test("m::wrong_panic"), "test did not panic as expected")},
        0,
        false,
        false,
        "\nrunning 4 tests\n"
        "test a::passes ... ok\n"
        "test z::fails_loudly ... FAILED\n"
        "test b::fails_quietly ... FAILED\n"
        "test m::wrong_panic ... FAILED\n" +
            failures_section,
        "\nrunning 4 tests\n.FFF" + failures_section,
        R"({ "type": "suite", "event": "started", "test_count": 4 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "a::passes" })"
        "\n"
        R"({ "type": "test", "name": "a::passes", "event": "ok" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "z::fails_loudly" })"
        "\n"
        R"({ "type": "test", "name": "z::fails_loudly", "event": "failed", "stdout": "boom\n" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "b::fails_quietly" })"
        "\n"
        R"({ "type": "test", "name": "b::fails_quietly", "event": "failed" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "m::wrong_panic" })"
        "\n"
        R"({ "type": "test", "name": "m::wrong_panic", "event": "failed", "message": "test did not panic as expected" })"
        "\n"
        R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 3, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 0 })"
        "\n",
    });

    // An allowed failure's output is not shown anywhere but JSON, and the run succeeds.
    const std::string allowed_summary =
        "\ntest result: ok. 3 passed; 1 failed (1 allowed); 0 ignored; 0 measured; 0 filtered "
        "out\n\n";
    // The allowed failure is counted twice over: it is the one in "1 failed" and also the one in
    // "(1 allowed)". JSON likewise reports failed 1 and allowed_fail 1. The verdict is still
    // success, because no failure is left once the allowed one is set aside.
    all.push_back({
        "one allowed failure among three passes",
        {finished(unit_test("a"), TestOutcome::Ok),
         finished(unit_test("b"), TestOutcome::AllowedFailure, "x"),
         finished(unit_test("c"), TestOutcome::Ok), finished(unit_test("d"), TestOutcome::Ok)},
        0,
        false,
        true,
        "\nrunning 4 tests\n"
        "test a ... ok\n"
        "test b ... FAILED (allowed)\n"
        "test c ... ok\n"
        "test d ... ok\n" +
            allowed_summary,
        "\nrunning 4 tests\n.a.." + allowed_summary,
        R"({ "type": "suite", "event": "started", "test_count": 4 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "a" })"
        "\n"
        R"({ "type": "test", "name": "a", "event": "ok" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "b" })"
        "\n"
        R"({ "type": "test", "name": "b", "event": "allowed_failure", "stdout": "x" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "c" })"
        "\n"
        R"({ "type": "test", "name": "c", "event": "ok" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "d" })"
        "\n"
        R"({ "type": "test", "name": "d", "event": "ok" })"
        "\n"
        R"({ "type": "suite", "event": "ok", "passed": 3, "failed": 1, "allowed_fail": 1, "ignored": 0, "measured": 0, "filtered_out": 0 })"
        "\n",
    });

    // The terse format opens the failures section even though it lists nothing in it.
    all.push_back({
        "only a time-limit failure",
        {finished(unit_test("a::fast"), TestOutcome::Ok, "", milliseconds(1)),
         finished(unit_test("t::slow"), TestOutcome::TimeLimitExceeded, "late\n",
                  milliseconds(150))},
        0,
        false,
        false,
        "\nrunning 2 tests\n"
        "test a::fast ... ok <0.001s>\n"
        "test t::slow ... FAILED (time limit exceeded) <0.150s>\n"
        "\nfailures (time limit exceeded):\n"
        "\n---- t::slow stdout ----\nlate\n\n"
        "\nfailures (time limit exceeded):\n"
        "    t::slow\n"
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n",
        "\nrunning 2 tests\n"
        ".F\n"
        "failures:\n"
        "\nfailures:\n"
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n",
        R"({ "type": "suite", "event": "started", "test_count": 2 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "a::fast" })"
        "\n"
        R"({ "type": "test", "name": "a::fast", "event": "ok", "exec_time": "0.001s" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "t::slow" })"
        "\n"
        R"({ "type": "test", "name": "t::slow", "event": "failed", "exec_time": "0.150s", "stdout": "late\n", "reason": "time limit exceeded" })"
        "\n"
        R"({ "type": "suite", "event": "failed", "passed": 1, "failed": 1, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 0 })"
        "\n",
    });

    // Successes come before failures, and both use the same layout: output blocks first, then
    // names. The silent test passed without output, so it has no block but is still listed.
    const std::string shown_sections =
        "\nsuccesses:\n"
        "\n---- s::prints stdout ----\nhello\n\n"
        "\nsuccesses:\n"
        "    s::prints\n"
        "    s::silent\n"
        "\nfailures:\n"
        "\n---- f::fails stdout ----\nbad\n\n"
        "\nfailures:\n"
        "    f::fails\n"
        "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n";
    // The first flag requests output, the second expects a failed run. With the request on, the
    // JSON record of s::prints gains a stdout field; s::silent has nothing to show and gets none.
    all.push_back({
        "show_output with passing tests",
        {finished(unit_test("s::prints"), TestOutcome::Ok, "hello\n"),
         finished(unit_test("s::silent"), TestOutcome::Ok),
         finished(unit_test("f::fails"), TestOutcome::Failed, "bad\n")},
        0,
        true,
        false,
        "\nrunning 3 tests\n"
        "test s::prints ... ok\n"
        "test s::silent ... ok\n"
        "test f::fails ... FAILED\n" +
            shown_sections,
        "\nrunning 3 tests\n..F" + shown_sections,
        R"({ "type": "suite", "event": "started", "test_count": 3 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "s::prints" })"
        "\n"
        R"({ "type": "test", "name": "s::prints", "event": "ok", "stdout": "hello\n" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "s::silent" })"
        "\n"
        R"({ "type": "test", "name": "s::silent", "event": "ok" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "f::fails" })"
        "\n"
        R"({ "type": "test", "name": "f::fails", "event": "failed", "stdout": "bad\n" })"
        "\n"
        R"({ "type": "suite", "event": "failed", "passed": 2, "failed": 1, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 0 })"
        "\n",
    });

    // Each invalid sequence in captured output reads as U+FFFD.
    const std::string invalid_section =
        "\nfailures:\n"
        "\n---- u::bytes stdout ----\na\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\n"
        "\nfailures:\n"
        "    u::bytes\n"
        "\ntest result: FAILED. 0 passed; 1 failed; 1 ignored; 0 measured; 0 filtered out\n\n";
    // The byte FF cannot occur in UTF-8 and becomes one replacement character. E2 82 is the start
    // of a three-byte sequence cut short, and both bytes together become a single one. The
    // literals are split before "b" because b is a hex digit and would otherwise be read as part
    // of the escape. The JSON record with these bytes is an ordinary literal, since a raw string
    // would not interpret the \x escapes.
    all.push_back({
        "an ignored test and output that is not UTF-8",
        {finished(unit_test("i::skipped"), TestOutcome::Ignored),
         finished(unit_test("u::bytes"), TestOutcome::Failed,
                  "a\xFF"
                  "b\xE2\x82")},
        0,
        false,
        false,
        "\nrunning 2 tests\n"
        "test i::skipped ... ignored\n"
        "test u::bytes ... FAILED\n" +
            invalid_section,
        "\nrunning 2 tests\niF" + invalid_section,
        R"({ "type": "suite", "event": "started", "test_count": 2 })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "i::skipped" })"
        "\n"
        R"({ "type": "test", "name": "i::skipped", "event": "ignored" })"
        "\n"
        R"({ "type": "test", "event": "started", "name": "u::bytes" })"
        "\n"
        "{ \"type\": \"test\", \"name\": \"u::bytes\", \"event\": \"failed\", \"stdout\": "
        "\"a\xEF\xBF\xBD"
        "b\xEF\xBF\xBD\" }\n"
        R"({ "type": "suite", "event": "failed", "passed": 0, "failed": 1, "allowed_fail": 0, "ignored": 1, "measured": 0, "filtered_out": 0 })"
        "\n",
    });

    // With no results there is no start or finish event, yet the header and the summary are still
    // written. Nothing failed, so an empty run succeeds, and the six tests left out show only in
    // the filtered count.
    all.push_back({
        "everything filtered out",
        {},
        6,
        false,
        true,
        "\nrunning 0 tests\n"
        "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out\n\n",
        "\nrunning 0 tests\n"
        "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 6 filtered out\n\n",
        R"({ "type": "suite", "event": "started", "test_count": 0 })"
        "\n"
        R"({ "type": "suite", "event": "ok", "passed": 0, "failed": 0, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 6 })"
        "\n",
    });
    return all;
}

TEST(ReportFormats, WriteEveryRunExactly) {
    for (const Scenario& scenario : scenarios()) {
        SCOPED_TRACE(scenario.title);
        // One run serves all three formats. send_to is const and report builds the rest anew, so a
        // difference between the texts can come only from the writer.
        const SerialRun run(scenario.results, scenario.filtered_out);
        const Outcome pretty = report(ReportFormat::Pretty, run, scenario.show_output);
        EXPECT_EQ(pretty.text, scenario.pretty);
        EXPECT_EQ(pretty.success, scenario.success);
        const Outcome terse = report(ReportFormat::Terse, run, scenario.show_output);
        EXPECT_EQ(terse.text, scenario.terse);
        EXPECT_EQ(terse.success, scenario.success);
        const Outcome json = report(ReportFormat::Json, run, scenario.show_output);
        EXPECT_EQ(json.text, scenario.json);
        EXPECT_EQ(json.success, scenario.success);
    }
}

// One result for each word that the console formats print for a plain test. Three of the five
// count as failed (b, d and e), one of them allowed, which gives "3 failed (1 allowed)" in the
// summary.
std::vector<FinishedTest> one_of_each_result_word() {
    return {finished(unit_test("a"), TestOutcome::Ok),
            finished(unit_test("b"), TestOutcome::Failed),
            finished(unit_test("c"), TestOutcome::Ignored),
            finished(unit_test("d"), TestOutcome::AllowedFailure),
            finished(unit_test("e"), TestOutcome::TimeLimitExceeded)};
}

// The fake channel records colour calls as <fg n> and <reset> in the text, so their exact position
// is compared too. Names, section titles and counts stay outside the markers; in the summary only
// the verdict word is coloured.
TEST(ReportFormats, ColourOnlyTheResultWords) {
    const SerialRun run(one_of_each_result_word(), 0);
    EXPECT_EQ(report(ReportFormat::Pretty, run, false, true).text,
              "\nrunning 5 tests\n"
              "test a ... <fg 2>ok<reset>\n"
              "test b ... <fg 1>FAILED<reset>\n"
              "test c ... <fg 3>ignored<reset>\n"
              "test d ... <fg 3>FAILED (allowed)<reset>\n"
              "test e ... <fg 1>FAILED (time limit exceeded)<reset>\n"
              "\nfailures:\n\nfailures:\n    b\n"
              "\nfailures (time limit exceeded):\n\nfailures (time limit exceeded):\n    e\n"
              "\ntest result: <fg 1>FAILED<reset>. 1 passed; 3 failed (1 allowed); 1 ignored; 0 "
              "measured; 0 filtered out\n\n");
    // Each result character has its own colour and reset, even when neighbours share a colour, as
    // i and a do. The time-limit failure e shows as an F and in the count of three, but this
    // format does not list it by name.
    EXPECT_EQ(report(ReportFormat::Terse, run, false, true).text,
              "\nrunning 5 tests\n"
              "<fg 2>.<reset><fg 1>F<reset><fg 3>i<reset><fg 3>a<reset><fg 1>F<reset>"
              "\nfailures:\n\nfailures:\n    b\n"
              "\ntest result: <fg 1>FAILED<reset>. 1 passed; 3 failed (1 allowed); 1 ignored; 0 "
              "measured; 0 filtered out\n\n");
    // The colour flag is passed here as well, but the JSON writer is built without it, so neither
    // marker may appear.
    const std::string json = report(ReportFormat::Json, run, false, true).text;
    EXPECT_EQ(json.find("<fg"), std::string::npos);
    EXPECT_EQ(json.find("<reset>"), std::string::npos);
}

TEST(ReportFormats, SummaryWordOkIsGreen) {
    // The five-result run above ends in FAILED, so a run that succeeds is needed to see the
    // summary's other verdict word, which takes the same colour as the ok of a test line.
    const SerialRun run({finished(unit_test("a"), TestOutcome::Ok)}, 0);
    EXPECT_EQ(report(ReportFormat::Pretty, run, false, true).text,
              "\nrunning 1 test\ntest a ... <fg 2>ok<reset>\n"
              "\ntest result: <fg 2>ok<reset>. 1 passed; 0 failed; 0 ignored; 0 measured; 0 "
              "filtered out\n\n");
}

// What the pretty format writes for one result of the given kind and duration.
std::string pretty_result_line(std::optional<TimeDisplay> times, bool colour, TestKind kind,
                               std::optional<nanoseconds> duration) {
    FakeChannel channel;
    PrettyReport pretty(channel, colour, times, NameColumn{}, false);
    const TestDescriptor test = unit_test("t", kind);
    // on_test_start is not called, and a single-threaded report writes the name there. The
    // returned text therefore begins with the result word, which keeps the expected lines below
    // short.
    pretty.on_test_result(finished(test, TestOutcome::Ok, {}, duration), RunTally{});
    return channel.text;
}

// Checks where the colour of a duration changes, which limits are used, and the ways a duration
// can lose its colour or be left out.
TEST(PrettyReport, ColoursDurationsAgainstTheThresholdsOfTheTestKind) {
    TimeDisplay coloured;
    coloured.colored = true;
    // The pair is the warning limit and the critical limit, and each belongs to the range above
    // it. Below 50 ms the time is plain, from 50 ms it takes colour 3, and from 100 ms colour 1.
    // The array is indexed by the numeric value of the kind.
    coloured.thresholds[static_cast<std::size_t>(TestKind::Unit)] = {milliseconds(50),
                                                                     milliseconds(100)};
    coloured.thresholds[static_cast<std::size_t>(TestKind::Integration)] = {milliseconds(500),
                                                                            milliseconds(1000)};
    coloured.thresholds[static_cast<std::size_t>(TestKind::Unknown)] = {seconds(60), seconds(120)};
    // A copy with the same limits, so the cases that use it differ from the coloured ones by this
    // flag alone.
    TimeDisplay uncoloured = coloured;
    uncoloured.colored = false;

    struct Case {
        std::optional<TimeDisplay> times;
        bool colour;
        TestKind kind;
        std::optional<nanoseconds> duration;
        std::string line;
    };
    // The comparison uses the exact duration, not the rounded text. One nanosecond below 50 ms
    // prints <0.050s> but stays plain, and one nanosecond below 100 ms prints <0.100s> but still
    // has colour 3. The 600 ms integration case shows that the limits follow the kind: under the
    // unit limits it would have colour 1 instead of 3.
    const std::vector<Case> cases = {
        {coloured, true, TestKind::Unit, milliseconds(50) - nanoseconds(1),
         "<fg 2>ok<reset> <0.050s>\n"},
        {coloured, true, TestKind::Unit, milliseconds(50),
         "<fg 2>ok<reset><fg 3> <0.050s><reset>\n"},
        {coloured, true, TestKind::Unit, milliseconds(100) - nanoseconds(1),
         "<fg 2>ok<reset><fg 3> <0.100s><reset>\n"},
        {coloured, true, TestKind::Unit, milliseconds(100),
         "<fg 2>ok<reset><fg 1> <0.100s><reset>\n"},
        {coloured, true, TestKind::Integration, milliseconds(600),
         "<fg 2>ok<reset><fg 3> <0.600s><reset>\n"},
        {coloured, true, TestKind::Unknown, seconds(59), "<fg 2>ok<reset> <59.000s>\n"},
        {coloured, true, TestKind::Unknown, seconds(60),
         "<fg 2>ok<reset><fg 3> <60.000s><reset>\n"},
        {coloured, true, TestKind::Unknown, seconds(120),
         "<fg 2>ok<reset><fg 1> <120.000s><reset>\n"},
        // Coloured durations still follow the report's colour flag.
        {coloured, false, TestKind::Unit, milliseconds(200), "ok <0.200s>\n"},
        {uncoloured, true, TestKind::Unit, milliseconds(200), "<fg 2>ok<reset> <0.200s>\n"},
        // No duration, or durations not asked for: nothing.
        {coloured, true, TestKind::Unit, std::nullopt, "<fg 2>ok<reset>\n"},
        {std::nullopt, true, TestKind::Unit, milliseconds(200), "<fg 2>ok<reset>\n"},
        {coloured, false, TestKind::Unit, milliseconds(4) + microseconds(200), "ok <0.004s>\n"},
    };
    for (const Case& c : cases) {
        // The expected line doubles as the title of the case in a failure message.
        SCOPED_TRACE(c.line);
        EXPECT_EQ(pretty_result_line(c.times, c.colour, c.kind, c.duration), c.line);
    }
}

TEST(ReportFormats, SlowTestLines) {
    const TestDescriptor slow = unit_test("s::hangs");
    const std::string warning = "test s::hangs has been running for over 60 seconds\n";
    {
        FakeChannel channel;
        // A multithreaded report does not write the name when a test starts, so the warning has to
        // bring its own "test s::hangs ... " prefix.
        PrettyReport(channel, false, std::nullopt, NameColumn{}, true).on_test_slow(slow);
        EXPECT_EQ(channel.text, "test s::hangs ... " + warning);
    }
    {
        FakeChannel channel;
        // In a single-threaded run the start has already written that prefix, so the warning
        // follows without it. Here no start is sent, and the text is the bare warning.
        PrettyReport(channel, false, std::nullopt, NameColumn{}, false).on_test_slow(slow);
        EXPECT_EQ(channel.text, warning);
    }
    // The terse format shows no names for plain tests at the start in either mode, so the warning
    // is the same for both.
    for (const bool multithreaded : {false, true}) {
        FakeChannel channel;
        TerseReport(channel, false, NameColumn{}, multithreaded).on_test_slow(slow);
        EXPECT_EQ(channel.text, warning);
    }
    FakeChannel channel;
    // JSON calls this event "timeout", although the test is still running and its result record
    // can follow later.
    JsonReport(channel).on_test_slow(slow);
    EXPECT_EQ(channel.text, R"({ "type": "test", "event": "timeout", "name": "s::hangs" })"
                            "\n");
}

// Sends the events by hand, because SerialRun cannot overlap two tests. Both start before either
// finishes, and the second one finishes first.
TEST(ReportFormats, ParallelLinesAreWholeAndInCompletionOrder) {
    // The events point at these elements, so the vector must outlive the sink and must not be
    // changed while the run lasts.
    const std::vector<TestDescriptor> tests = {unit_test("a"), unit_test("b")};
    FakeChannel channel;
    PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, true);
    RunTally tally;
    ReportSink sink(tally, {&pretty});
    sink.on_event(FilteredOutEvent{0});
    sink.on_event(SelectedEvent{&tests});
    // With multithreading on, the two start events write nothing. Otherwise the text would hold
    // two unfinished lines before the warning.
    sink.on_event(StartedEvent{&tests[0]});
    sink.on_event(StartedEvent{&tests[1]});
    sink.on_event(SlowEvent{&tests[0]});
    // Each finish writes the name and the result together, so b comes out whole although a started
    // earlier and is still running. The name of a appears again with its own result, after its
    // earlier warning line.
    sink.on_event(FinishedEvent{finished(tests[1], TestOutcome::Ok)});
    sink.on_event(FinishedEvent{finished(tests[0], TestOutcome::Failed)});
    EXPECT_FALSE(sink.finish());
    EXPECT_EQ(
        channel.text,
        "\nrunning 2 tests\n"
        "test a ... test a has been running for over 60 seconds\n"
        "test b ... ok\n"
        "test a ... FAILED\n"
        "\nfailures:\n\nfailures:\n    a\n"
        "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
}

// Covers one result short of a full row, exactly one row, and two full rows with a remainder.
TEST(TerseReport, BreaksTheLineAfterEveryHundredResults) {
    const auto dots = [](std::size_t n) { return std::string(n, '.'); };
    // Repeats one passing result n times; the terse row shows characters and not names, so the
    // tests need not differ.
    const auto run_of = [](std::size_t n) {
        std::vector<FinishedTest> results(n, finished(unit_test("t"), TestOutcome::Ok));
        return SerialRun(results, 0);
    };
    // At 99 results there is no break, and the newline that opens the summary ends the row.
    EXPECT_EQ(
        report(ReportFormat::Terse, run_of(99), false).text,
        "\nrunning 99 tests\n" + dots(99) +
            "\ntest result: ok. 99 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out\n\n");
    // The hundredth result brings the counter and its own line end. The newline that opens the
    // summary then leaves a blank line after the full row.
    EXPECT_EQ(report(ReportFormat::Terse, run_of(100), false).text,
              "\nrunning 100 tests\n" + dots(100) + " 100/100\n" +
                  "\ntest result: ok. 100 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                  "out\n\n");
    // The counter is cumulative against the total: " 100/250" and " 200/250". The last 50 results
    // get none, because their row is not full.
    EXPECT_EQ(report(ReportFormat::Terse, run_of(250), false).text,
              "\nrunning 250 tests\n" + dots(100) + " 100/250\n" + dots(100) + " 200/250\n" +
                  dots(50) +
                  "\ntest result: ok. 250 passed; 0 failed; 0 ignored; 0 measured; 0 filtered "
                  "out\n\n");
}

TEST(TerseReport, ProgressBreakIsPlainEvenWithColour) {
    FakeChannel channel;
    TerseReport terse(channel, true, NameColumn{}, false);
    // The writer is driven without a sink, so the total has to be supplied here; it is the number
    // after the slash in "100/100".
    terse.on_run_start(100);
    for (int i = 0; i < 100; ++i) {
        terse.on_test_result(finished(unit_test("t"), TestOutcome::Ok), RunTally{});
    }
    // The last dot's reset stands before the counter, so the counter and its line end are outside
    // the coloured part.
    EXPECT_TRUE(channel.text.ends_with("<fg 2>.<reset> 100/100\n"));
}

// The order is median, minimum, maximum. Leaving mb at zero means no throughput, and the reports
// then omit that part entirely.
BenchFigures figures(double median, double min, double max, std::uint64_t mb = 0) {
    return BenchFigures{median, min, max, mb};
}

TEST(ReportFormats, BenchmarksShowTheirFiguresInAnAlignedColumn) {
    const TestDescriptor sum = benchmark("b::sum");
    const TestDescriptor plain = unit_test("t::a_longer_plain_test");
    // The width is 12 and alignment is on. "b::sum" has 6 characters, so 6 spaces are added before
    // the usual " ... ".
    const NameColumn names{12, true};
    // Minimum and maximum are equal, so the deviation is 0 whatever the median says. The median is
    // right-aligned: 999 and 1,000,000 end in the same column after "bench:".
    const FinishedTest result = bench_result(sum, figures(999, 10, 10));
    // The deviation is 2000 - 1000 = 1000, and the fourth figure adds "= 42 MB/s".
    const FinishedTest fast = bench_result(sum, figures(1e6, 1000, 2000, 42));

    {
        FakeChannel channel;
        PrettyReport pretty(channel, true, std::nullopt, names, false);
        pretty.on_test_start(sum);
        pretty.on_test_result(result, RunTally{});
        // Starts a plain test after the benchmark to show that its name is neither padded nor cut,
        // although it is longer than the column. The line stays open because no result follows.
        pretty.on_test_start(plain);
        EXPECT_EQ(channel.text,
                  "test b::sum       ... <fg 6>bench<reset>:         999 ns/iter (+/- 0)\n"
                  "test t::a_longer_plain_test ... ");
    }
    {
        // The terse format writes a benchmark's start only for an aligned name.
        FakeChannel channel;
        TerseReport terse(channel, false, names, false);
        terse.on_run_start(3);
        terse.on_test_start(sum);
        terse.on_test_result(fast, RunTally{});
        // The start of the plain test writes nothing, so after the benchmark's line only the dot
        // of its result appears.
        terse.on_test_start(plain);
        terse.on_test_result(finished(plain, TestOutcome::Ok), RunTally{});
        EXPECT_EQ(channel.text,
                  "\nrunning 3 tests\n"
                  "test b::sum       ... bench:   1,000,000 ns/iter (+/- 1,000) = 42 MB/s\n.");
    }
    {
        FakeChannel channel;
        // With multithreading on, the same line comes out, and the name appears once although both
        // the start and the result are sent.
        TerseReport terse(channel, false, names, true);
        terse.on_test_start(sum);
        terse.on_test_result(result, RunTally{});
        EXPECT_EQ(channel.text, "test b::sum       ... bench:         999 ns/iter (+/- 0)\n");
    }
    {
        // Outside benchmark mode nothing is aligned.
        FakeChannel channel;
        // The width of 12 has no effect while the flag is off, so the name is followed directly by
        // " ... ".
        PrettyReport pretty(channel, false, std::nullopt, NameColumn{12, false}, false);
        pretty.on_test_start(sum);
        EXPECT_EQ(channel.text, "test b::sum ... ");
    }
    {
        FakeChannel channel;
        JsonReport json(channel);
        // JSON writes a benchmark as one record with plain numbers: 1000000 without separators or
        // padding. The throughput field is left out when the figure is zero, so only the second
        // record has it.
        json.on_test_result(result, RunTally{});
        json.on_test_result(fast, RunTally{});
        EXPECT_EQ(
            channel.text,
            R"({ "type": "bench", "name": "b::sum", "median": 999, "deviation": 0 })"
            "\n"
            R"({ "type": "bench", "name": "b::sum", "median": 1000000, "deviation": 1000, "mib_per_second": 42 })"
            "\n");
    }
}

// Places a benchmark just before the point where a row is full, to show that the row counts the
// characters written and not the results received.
TEST(TerseReport, BenchmarksAreNotResultCharacters) {
    FakeChannel channel;
    TerseReport terse(channel, false, NameColumn{}, false);
    terse.on_run_start(101);
    for (int i = 0; i < 99; ++i) {
        terse.on_test_result(finished(unit_test("t"), TestOutcome::Ok), RunTally{});
    }
    // This is the hundredth result but adds no character. If it counted towards the row, the break
    // would come here and the dot after it would have no counter.
    terse.on_test_result(bench_result(benchmark("b"), figures(1, 1, 1)), RunTally{});
    terse.on_test_result(finished(unit_test("t"), TestOutcome::Ok), RunTally{});
    // The last dot is the 101st result but the hundredth character, so it brings the break, and
    // the counter reads 100 out of 101. The benchmark's line has its own line end, so that dot
    // stands alone on a new line.
    EXPECT_TRUE(channel.text.ends_with("ns/iter (+/- 0)\n. 100/101\n")) << channel.text;
}

TEST(JsonReport, EscapesFreeTextAndOddNames) {
    FakeChannel channel;
    JsonReport json(channel);
    RunTally tally;
    json.on_test_start(unit_test("odd\"name\\\x1b"));
    json.on_test_result(finished(unit_test("t"), TestOutcome::Failed, "a\"b\n"), tally);
    json.on_test_result(failed_with_message(unit_test("m"), "line\n\ttab\x7f"), tally);
    // Raw strings show the escapes as they stand in the output, so \n here is a backslash and an
    // n, while the separate "\n" literals are the real ends of the records.
    EXPECT_EQ(
        channel.text,
        R"({ "type": "test", "event": "started", "name": "odd\"name\\\u001b" })"
        "\n"
        R"({ "type": "test", "name": "t", "event": "failed", "stdout": "a\"b\n" })"
        "\n"
        R"({ "type": "test", "name": "m", "event": "failed", "message": "line\n\ttab\u007f" })"
        "\n");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
