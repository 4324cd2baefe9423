// The pieces of the JUnit XML report: names, times, counts, the head and tail, and the
// <testcase> element of each outcome.

#include "report/junit_xml.hpp"

#include <gtest/gtest.h>

#include <string>

#include "report_fixtures.hpp"

namespace flatland::harness::detail::testing {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// The split is at the last "::" outside angle brackets. A name without one has an empty classname,
// and a separator at either end leaves that side empty instead of being dropped.
TEST(JunitXml, NamesSplitAtTheLastSeparator) {
    EXPECT_EQ(junit_name("a::b::c").classname, "a::b");
    EXPECT_EQ(junit_name("a::b::c").name, "c");
    EXPECT_EQ(junit_name("plain").classname, "");
    EXPECT_EQ(junit_name("plain").name, "plain");
    EXPECT_EQ(junit_name("a::").classname, "a");
    EXPECT_EQ(junit_name("a::").name, "");
    EXPECT_EQ(junit_name("::b").classname, "");
    EXPECT_EQ(junit_name("::b").name, "b");
    // Not inside a type's template arguments.
    EXPECT_EQ(junit_name("t::empty::pair<std::vector<int>, std::map<int, int>>").classname,
              "t::empty");
    // A plain search for the last "::" would cut inside std::map; text within the brackets has to
    // stay in the name.
    EXPECT_EQ(junit_name("t::empty::pair<std::vector<int>, std::map<int, int>>").name,
              "pair<std::vector<int>, std::map<int, int>>");
    // The last "::" in "a:::b" starts at the second colon, so the first colon stays with the
    // classname.
    EXPECT_EQ(junit_name("a:::b").classname, "a:");
    EXPECT_EQ(junit_name("a:::b").name, "b");
}

// Rounds to the nearest millisecond, with halves going up: 499 microseconds give 0.000 and 500
// give 0.001.
TEST(JunitXml, SecondsHaveExactlyThreeDecimals) {
    EXPECT_EQ(junit_seconds(nanoseconds(0)), "0.000");
    EXPECT_EQ(junit_seconds(microseconds(499)), "0.000");
    EXPECT_EQ(junit_seconds(microseconds(500)), "0.001");
    EXPECT_EQ(junit_seconds(microseconds(4200)), "0.004");
    EXPECT_EQ(junit_seconds(milliseconds(120)), "0.120");
    // 999.6 milliseconds round up to a full second, so the carry must reach the digits before the
    // point and not give "0.1000".
    EXPECT_EQ(junit_seconds(milliseconds(999) + microseconds(600)), "1.000");
    // The 5 milliseconds are padded to "005", and the seconds go past 60 without being split into
    // minutes.
    EXPECT_EQ(junit_seconds(seconds(62) + milliseconds(5)), "62.005");
    EXPECT_EQ(junit_seconds(seconds(12345)), "12345.000");
}

TEST(JunitXml, CountsEachOutcome) {
    JunitCounts counts;
    // One of each outcome. Failed, FailedWithMessage and TimeLimitExceeded count as failures and
    // Ignored as skipped; AllowedFailure and Benchmark only add to the number of tests.
    for (const auto kind : {TestOutcome::Ok, TestOutcome::Failed, TestOutcome::FailedWithMessage,
                            TestOutcome::Ignored, TestOutcome::AllowedFailure,
                            TestOutcome::Benchmark, TestOutcome::TimeLimitExceeded}) {
        counts.count(kind);
    }
    EXPECT_EQ(counts.tests, 7u);
    EXPECT_EQ(counts.failures, 3u);
    // None of these outcomes is an error; that kind is for a test that did not finish, as
    // junit_error_testcase writes it.
    EXPECT_EQ(counts.errors, 0u);
    EXPECT_EQ(counts.skipped, 1u);
}

TEST(JunitXml, HeadAndTail) {
    // Four different numbers, so two swapped attributes would show.
    const JunitCounts counts{.tests = 9, .failures = 3, .errors = 1, .skipped = 2};
    // The outer and inner elements carry the same counts and time, and only the inner one has the
    // suite's name.
    EXPECT_EQ(junit_head("flatland-tests", counts, milliseconds(1234)),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"9\" failures=\"3\" errors=\"1\" skipped=\"2\" time=\"1.234\">\n"
              "  <testsuite name=\"flatland-tests\" tests=\"9\" failures=\"3\" errors=\"1\" "
              "skipped=\"2\" time=\"1.234\">\n");
    EXPECT_EQ(junit_tail(), "  </testsuite>\n</testsuites>\n");
    // The suite is named by the program, which may be named anything.
    EXPECT_NE(junit_head("a\"<b>\n", {}, {}).find("name=\"a&quot;&lt;b&gt;&#10;\""),
              std::string::npos);
}

// The flag decides between a self-closing element and one with a system-out body. Without output
// the element closes itself even when the flag is set.
TEST(JunitXml, PassedTestsShowOutputOnlyWhenAsked) {
    const FinishedTest ok =
        timed(finished(unit_test("a::b::ok"), TestOutcome::Ok, "printed\n"), microseconds(4200));
    EXPECT_EQ(junit_testcase(ok, false),
              "    <testcase classname=\"a::b\" name=\"ok\" time=\"0.004\"/>\n");
    EXPECT_EQ(junit_testcase(ok, true),
              "    <testcase classname=\"a::b\" name=\"ok\" time=\"0.004\">\n"
              "      <system-out>printed\n</system-out>\n"
              "    </testcase>\n");
    // No output: nothing to show.
    EXPECT_EQ(junit_testcase(finished(unit_test("quiet"), TestOutcome::Ok), true),
              "    <testcase classname=\"\" name=\"quiet\" time=\"0.000\"/>\n");
    // The measured figures do not appear in the element: the test's time stays 0.000 although the
    // figures are not zero.
    const FinishedTest bench = bench_result(benchmark("b::measured"), BenchFigures{1e6, 0, 10, 0});
    EXPECT_EQ(junit_testcase(bench, false),
              "    <testcase classname=\"b\" name=\"measured\" time=\"0.000\"/>\n");
}

TEST(JunitXml, FailuresCarryTheirMessageAndOutput) {
    FinishedTest failed = finished(unit_test("t::failed"), TestOutcome::Failed, "boom <here>\n");
    failed.failure_text = "assertion failed: a < b";
    // The flag is false, yet the output is written: it holds back the output of passing tests
    // only. The failure text goes into the message and the printed output into the body, both
    // escaped.
    EXPECT_EQ(junit_testcase(failed, false),
              "    <testcase classname=\"t\" name=\"failed\" time=\"0.000\">\n"
              "      <failure message=\"assertion failed: a &lt; b\">boom &lt;here&gt;\n"
              "</failure>\n"
              "    </testcase>\n");
    // A failure that carried no text (a thrown value of another type).
    EXPECT_EQ(junit_testcase(finished(unit_test("t::untyped"), TestOutcome::Failed), true),
              "    <testcase classname=\"t\" name=\"untyped\" time=\"0.000\">\n"
              "      <failure message=\"test failed\"/>\n"
              "    </testcase>\n");
    // The outcome brings its own message here, and it takes the place that the failure text has
    // above.
    EXPECT_EQ(junit_testcase(failed_with_message(unit_test("t::message"),
                                                 "test did not panic as expected", "out\n"),
                             false),
              "    <testcase classname=\"t\" name=\"message\" time=\"0.000\">\n"
              "      <failure message=\"test did not panic as expected\">out\n</failure>\n"
              "    </testcase>\n");
    // A time limit is a failure with a fixed message; what the test printed until then is kept as
    // the body.
    EXPECT_EQ(junit_testcase(
                  timed(finished(unit_test("t::late"), TestOutcome::TimeLimitExceeded, "slow\n"),
                        milliseconds(120)),
                  false),
              "    <testcase classname=\"t\" name=\"late\" time=\"0.120\">\n"
              "      <failure message=\"time limit exceeded\">slow\n</failure>\n"
              "    </testcase>\n");
}

TEST(JunitXml, IgnoredIsSkippedAndAnAllowedFailurePassesSayingSo) {
    // An ignored test did not run, so it has a skipped element and no output, and it is not a
    // failure.
    EXPECT_EQ(junit_testcase(finished(unit_test("t::ignored"), TestOutcome::Ignored), false),
              "    <testcase classname=\"t\" name=\"ignored\" time=\"0.000\">\n"
              "      <skipped/>\n"
              "    </testcase>\n");
    // Its output shows whatever --show-output says: it explains why the test failed.
    EXPECT_EQ(junit_testcase(finished(unit_test("t::allowed"), TestOutcome::AllowedFailure,
                                      "thread 't::allowed' panicked\n"),
                             false),
              "    <testcase classname=\"t\" name=\"allowed\" time=\"0.000\">\n"
              "      <system-out>failed (allowed)\nthread 't::allowed' panicked\n</system-out>\n"
              "    </testcase>\n");
}

// Retried tests, as CI servers read reruns: an attempt without output is an empty element, and
// a message of the outcome's own (a time limit, an expected panic) is the attempt's message.
TEST(JunitXml, RetriedTestsShowEveryFailedAttempt) {
    // The outer result is the last attempt, and failed_attempts holds the earlier ones in the
    // order they ran.
    FinishedTest flaky = finished(unit_test("t::flaky"), TestOutcome::Ok, "third\n");
    flaky.failed_attempts = {finished(unit_test("t::flaky"), TestOutcome::Failed, "first <1>\n"),
                             finished(unit_test("t::flaky"), TestOutcome::TimeLimitExceeded)};
    // The last attempt passed, so the test counts as passed and its earlier attempts become
    // flakyFailure elements. The output of the last attempt follows them, here because the flag is
    // set.
    EXPECT_EQ(junit_testcase(flaky, true),
              "    <testcase classname=\"t\" name=\"flaky\" time=\"0.000\">\n"
              "      <flakyFailure message=\"test failed\"><system-out>first &lt;1&gt;\n"
              "</system-out></flakyFailure>\n"
              "      <flakyFailure message=\"time limit exceeded\"/>\n"
              "      <system-out>third\n</system-out>\n"
              "    </testcase>\n");

    // Now the last attempt fails too, so its message "third" belongs to the third run and not to
    // the first.
    FinishedTest failing = failed_with_message(unit_test("t::failing"), "third", "3\n");
    failing.failed_attempts = {finished(unit_test("t::failing"), TestOutcome::Failed),
                               failed_with_message(unit_test("t::failing"), "second", "2\n")};
    // The first attempt gives the failure element and the later ones, the final result included,
    // give rerunFailure elements in order. Three attempts therefore give one failure and two
    // reruns, and a consumer that counts failure elements sees the test once.
    EXPECT_EQ(junit_testcase(failing, false),
              "    <testcase classname=\"t\" name=\"failing\" time=\"0.000\">\n"
              "      <failure message=\"test failed\"/>\n"
              "      <rerunFailure message=\"second\"><system-out>2\n</system-out></rerunFailure>\n"
              "      <rerunFailure message=\"third\"><system-out>3\n</system-out></rerunFailure>\n"
              "    </testcase>\n");
}

// Takes the name, message, output and time directly, because a test that did not finish has no
// FinishedTest. The name is still split and escaped as elsewhere.
TEST(JunitXml, ErrorTestcaseForATestThatDidNotFinish) {
    EXPECT_EQ(
        junit_error_testcase("crash::in \"here\"", "the process ended: signal 11 <SEGV>",
                             "partial\x01 output\r\n", milliseconds(1500)),
        "    <testcase classname=\"crash\" name=\"in &quot;here&quot;\" time=\"1.500\">\n"
        "      <error message=\"the process ended: signal 11 &lt;SEGV&gt;\">partial\xEF\xBF\xBD"
        " output&#13;\n</error>\n"
        "    </testcase>\n");
    // Without output the error element closes itself, and an empty duration is written as 0.000.
    EXPECT_EQ(junit_error_testcase("hung", "aborted", "", {}),
              "    <testcase classname=\"\" name=\"hung\" time=\"0.000\">\n"
              "      <error message=\"aborted\"/>\n"
              "    </testcase>\n");
}

TEST(JunitXml, NamesMessagesAndOutputAreEscaped) {
    // The length 8 is needed because the output contains a zero byte, at which a plain literal
    // would end: three bytes of "]]>", the zero, three bytes of U+FFFE and the '\r'.
    FinishedTest result = finished(unit_test("a<b>::c\"d\"\t\x01\xff"), TestOutcome::Failed,
                                   std::string("]]>\0\xEF\xBF\xBE\r", 8));
    result.failure_text = "line one\nline two\t'x'";
    // Characters that XML 1.0 forbids even as references, and bytes that are not UTF-8, become
    // U+FFFD: 0x01 and 0xFF in the name, the zero byte and U+FFFE in the output. The '>' is
    // escaped because "]]>" may not stand in element text. Tabs and newlines in attributes become
    // references so that a parser does not turn them into spaces, and '\r' does so in text because
    // it would be read as a newline.
    EXPECT_EQ(junit_testcase(result, false),
              "    <testcase classname=\"a&lt;b&gt;\" name=\"c&quot;d&quot;&#9;\xEF\xBF\xBD"
              "\xEF\xBF\xBD\" time=\"0.000\">\n"
              "      <failure message=\"line one&#10;line two&#9;&apos;x&apos;\">]]&gt;"
              "\xEF\xBF\xBD\xEF\xBF\xBD&#13;</failure>\n"
              "    </testcase>\n");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
