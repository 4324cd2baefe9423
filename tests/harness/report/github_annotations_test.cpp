// GitHub Actions annotations: the workflow command's escaping, which results become annotations
// and where they point, and the limit of ten per step.

#include "report/github_annotations.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fake_channel.hpp"
#include "report/report_sink.hpp"
#include "report_fixtures.hpp"

namespace flatland::harness::detail::testing {
namespace {

// Runs strings and finished results through the annotation writer and compares the exact bytes
// that come out. The escaping test is a table that pairs an input with its two encodings. The
// other tests build results with located_test and located_failure and hand them to annotations_of,
// which sends them through a ReportSink onto a FakeChannel and returns the channel's text. The
// sink must be finished before that text is read, because the annotations appear only at the end
// of the run. The helpers use fixed places and numbered titles, so a wrong location, order or
// count shows in the compared string.
TEST(EscapeWorkflowText, EncodesWhatTheRunnerDecodes) {
    struct Case {
        std::string text;
        std::string message;
        std::string property;
    };
    // The message column changes only '%', '\r' and '\n'; the property column also encodes ':' and
    // ','. So "a::b" would stay as it is in a message but become "a%3A%3Ab" in a title.
    const std::vector<Case> cases = {
        {"", "", ""},
        {"plain words", "plain words", "plain words"},
        {"100% done", "100%25 done", "100%25 done"},
        // An escape already in the text stays text: its '%' is encoded first.
        {"%0A and %25", "%250A and %2525", "%250A and %2525"},
        {"left\nright", "left%0Aright", "left%0Aright"},
        {"crlf\r\n", "crlf%0D%0A", "crlf%0D%0A"},
        // Separators of the command matter only in a property value.
        {"shapes::cases<int, char>", "shapes::cases<int, char>", "shapes%3A%3Acases<int%2C char>"},
        {"::error file=x,line=1::y", "::error file=x,line=1::y",
         "%3A%3Aerror file=x%2Cline=1%3A%3Ay"},
        // Other bytes pass as they are.
        {"tab\t \"q\" \xc3\xa9", "tab\t \"q\" \xc3\xa9", "tab\t \"q\" \xc3\xa9"},
    };
    // Both encodings are checked for the same input, and the input is printed on a mismatch, since
    // the rows have no names.
    for (const Case& row : cases) {
        EXPECT_EQ(escape_workflow_text(row.text, WorkflowText::Message), row.message) << row.text;
        EXPECT_EQ(escape_workflow_text(row.text, WorkflowText::Property), row.property) << row.text;
    }
}

// Gives the descriptor a place of its own, which differs from the failure places used below, so an
// expected line shows which of the two was chosen.
TestDescriptor located_test(std::string_view name) {
    TestDescriptor test = unit_test(name);
    test.location = core::Location{"tests/own.cpp", 40, 1};
    return test;
}

// Works on its own copy of the result. A `where` of nullopt stands for a failure that no check
// reported, which sends the annotation back to the test's own place.
FinishedTest located_failure(FinishedTest result, std::optional<std::string> text,
                             std::optional<core::Location> where) {
    result.failure_text = std::move(text);
    result.failure_location = where;
    return result;
}

// Returns all that a run of these results writes. The annotations are the sink's only writer, so
// the text holds no console report around them.
std::string annotations_of(const std::vector<FinishedTest>& results) {
    FakeChannel channel;
    GithubAnnotations annotations(channel);
    RunTally tally;
    ReportSink sink(tally, {&annotations});
    SerialRun(results, 0).send_to(sink);
    // Nothing before the run's end: the lines follow the report's last one.
    EXPECT_EQ(channel.text, "");
    // The verdict is dropped on purpose: callers pass lists with and without failures, and only
    // the text matters here.
    static_cast<void>(sink.finish());
    // FakeChannel sets this count to zero on flush, so zero means nothing was written after the
    // last flush. It also holds for a run that writes nothing.
    EXPECT_EQ(channel.unflushed_writes, 0u);
    return channel.text;
}

TEST(GithubAnnotations, FailuresPointAtTheirCheckElseAtTheTest) {
    const core::Location check{"tests/check.cpp", 12, 5};
    // Ten results, of which six become lines. The passing, allowed, ignored and benchmark results
    // must leave no trace, even though the allowed one carries a failure text and a location.
    const std::vector<FinishedTest> results = {
        finished(located_test("ok"), TestOutcome::Ok),
        located_failure(finished(located_test("a::check"), TestOutcome::Failed),
                        "assertion failed: x > 2", check),
        // An escaped exception has no check: its report is at the test's own place.
        located_failure(finished(located_test("a::thrown"), TestOutcome::Failed),
                        "uncaught exception std::runtime_error: boom", std::nullopt),
        finished(located_test("a::no_text"), TestOutcome::Failed),
        // Failed as expected, but with the wrong message: the check is where it went wrong.
        located_failure(failed_with_message(located_test("a::mismatch"), "did not contain\n100%"),
                        "assertion failed: x", check),
        failed_with_message(located_test("a::returned"), "test did not panic as expected"),
        // A check that failed as expected is not what went over the time limit.
        located_failure(finished(located_test("a::slow"), TestOutcome::TimeLimitExceeded),
                        "expected", check),
        located_failure(finished(located_test("a::allowed"), TestOutcome::AllowedFailure),
                        "assertion failed: false", check),
        finished(located_test("a::ignored"), TestOutcome::Ignored),
        bench_result(benchmark("a::bench"), BenchFigures{}),
    };
    // The title is a property, so its "::" is encoded, while the message keeps its ':' and loses
    // only '%' and line ends: "did not contain\n100%" becomes "did not contain%0A100%25". A
    // mismatch and a time limit show the outcome's own message, not the failure text stored beside
    // it.
    EXPECT_EQ(annotations_of(results),
              "::error file=tests/check.cpp,line=12,title=a%3A%3Acheck::assertion failed: x > 2\n"
              "::error file=tests/own.cpp,line=40,title=a%3A%3Athrown::uncaught exception "
              "std::runtime_error: boom\n"
              "::error file=tests/own.cpp,line=40,title=a%3A%3Ano_text::test failed\n"
              "::error file=tests/check.cpp,line=12,title=a%3A%3Amismatch::did not "
              "contain%0A100%25\n"
              "::error file=tests/own.cpp,line=40,title=a%3A%3Areturned::test did not panic as "
              "expected\n"
              "::error file=tests/own.cpp,line=40,title=a%3A%3Aslow::time limit exceeded\n");
}

// A raw ',' would end the file value and start another property, so the name needs the property
// encoding: "C:/odd,dir/100%.cpp" has its ':', ',' and '%' replaced, and its slashes stay.
TEST(GithubAnnotations, FileNamesAreEscapedLikeTitles) {
    const std::vector<FinishedTest> results = {
        located_failure(finished(located_test("t"), TestOutcome::Failed), "no",
                        core::Location{"C:/odd,dir/100%.cpp", 3, 1}),
    };
    EXPECT_EQ(annotations_of(results),
              "::error file=C%3A/odd%2Cdir/100%25.cpp,line=3,title=t::no\n");
}

TEST(GithubAnnotations, TenInReportedOrderThenOneLineForTheRest) {
    // Twelve names, so run_of takes at most 12; a larger count would index past the end. Two
    // digits match the padding in `commands`.
    const std::vector<std::string> names = {"t00", "t01", "t02", "t03", "t04", "t05",
                                            "t06", "t07", "t08", "t09", "t10", "t11"};
    // Failure i is named names[i] and placed on line i + 1, so a dropped or reordered annotation
    // changes the text.
    const auto run_of = [&names](std::size_t failures) {
        std::vector<FinishedTest> results;
        // Passing tests between the failures count towards nothing.
        for (std::size_t i = 0; i < failures; ++i) {
            results.push_back(finished(located_test("pass"), TestOutcome::Ok));
            results.push_back(
                located_failure(finished(located_test(names[i]), TestOutcome::Failed), "x",
                                core::Location{"f.cpp", static_cast<std::uint32_t>(i + 1), 1}));
        }
        return annotations_of(results);
    };
    const auto commands = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += "::error file=f.cpp,line=" + std::to_string(i + 1) + ",title=t" +
                    (i < 10 ? "0" : "") + std::to_string(i) + "::x\n";
        }
        return text;
    };
    // The counts lie on both sides of the limit. Ten failures fill it and give no note; the
    // eleventh gives a note in the singular, the twelfth the plural.
    EXPECT_EQ(run_of(0), "");
    EXPECT_EQ(run_of(9), commands(9));
    EXPECT_EQ(run_of(10), commands(10));
    EXPECT_EQ(run_of(11),
              commands(10) + "note: 1 more failed test not annotated (GitHub shows 10 per step)\n");
    EXPECT_EQ(
        run_of(12),
        commands(10) + "note: 2 more failed tests not annotated (GitHub shows 10 per step)\n");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
