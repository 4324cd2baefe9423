// XML_OUTPUT_FILE: a run writes a JUnit XML report beside an unchanged standard output. The
// documents are read back by a real parser, xmllint (libxml2-utils): it checks that they are
// well-formed and gives back the counts and each testcase's values as the parser decoded them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "support/read_file.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

using flatland::testing::read_file;
using flatland::testing::ScratchDirectory;

// Runs the fixture and tests executables as child processes with XML_OUTPUT_FILE pointing into a
// fresh scratch directory, then reads the report through XPath queries and compares it with tables
// of expected testcases. run_with_report runs a program twice, with and without the variable;
// expect_suite then checks the counts and times, and testcases() gives the rows to compare. The
// tests share nothing but constants. This one is U+FFFD in UTF-8, expected where the output held
// bytes that XML cannot carry; it must stay above nasty_text, whose initialiser uses it.
const std::string fffd = "\xEF\xBF\xBD";

// The values are strings because they are compared with the text an XPath query returns.
// expect_suite also passes `tests` to std::stoi, so it must be a decimal number.
struct Counts {
    std::string tests;
    std::string failures;
    std::string errors;
    std::string skipped;
};

// The counts on <testsuites> and on <testsuite> must agree with each other and with `expected`;
// the suite is named after the program; every time has three decimals.
void expect_suite(const std::string& path, const std::string& suite_name, const Counts& expected) {
    for (const std::string element : {"/testsuites", "/testsuites/testsuite"}) {
        EXPECT_EQ(xpath(path, "string(" + element + "/@tests)"), expected.tests) << element;
        EXPECT_EQ(xpath(path, "string(" + element + "/@failures)"), expected.failures) << element;
        EXPECT_EQ(xpath(path, "string(" + element + "/@errors)"), expected.errors) << element;
        EXPECT_EQ(xpath(path, "string(" + element + "/@skipped)"), expected.skipped) << element;
    }
    EXPECT_EQ(xpath(path, "count(/testsuites/testsuite)"), "1");
    EXPECT_EQ(xpath(path, "string(/testsuites/testsuite/@name)"), suite_name);
    // The raw text is searched, which covers the root, the suite and the testcases in one pass.
    // The iterator refers to both the regex and `document`, so both must outlive the loop.
    const std::string document = read_file(path);
    static const std::regex time_attribute(R"re( time="([^"]*)")re");
    int times = 0;
    for (auto match = std::sregex_iterator(document.begin(), document.end(), time_attribute);
         match != std::sregex_iterator(); ++match, ++times) {
        // regex_match needs the whole value to fit: `0.120` passes, while `0.12` and `.120` fail.
        EXPECT_TRUE(std::regex_match((*match)[1].str(), std::regex(R"(\d+\.\d{3})")))
            << (*match)[0];
    }
    // One time per testcase, plus one on the root and one on the suite: 27 tests need 29
    // attributes. An element without its time is noticed only here, as the loop sees just those
    // present.
    EXPECT_EQ(times, std::stoi(expected.tests) + 2);
}

// Runs `program` with and without XML_OUTPUT_FILE: what it writes and its status must be the
// same, the report well-formed, and nothing but the report left in the directory.
testing::ProcessResult run_with_report(const std::string& program,
                                       const std::vector<std::string>& args, const Env& env,
                                       const ScratchDirectory& directory,
                                       const std::string& report) {
    Env with_report = env;
    with_report["XML_OUTPUT_FILE"] = report;
    // The outputs are compared byte for byte, so the arguments must make them repeatable; both
    // callers pass `--test-threads 1`, which fixes the order of the results.
    const auto plain = run(program, args, env);
    const auto reported = run(program, args, with_report);
    EXPECT_EQ(reported.out, plain.out);
    EXPECT_EQ(reported.err, plain.err);
    EXPECT_EQ(reported.exit_code, plain.exit_code);
    // Holds only if the directory was empty before and `report` is the path of report.xml inside
    // it. A temporary file left beside the report would fail here.
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"report.xml"});
    expect_well_formed(report);
    return reported;
}

const std::string backtrace_note =
    "note: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n";

TEST(JunitReport, FixtureRunOfEveryOutcome) {
    const ScratchDirectory directory;
    const std::string report = directory.path() + "/report.xml";
    // One test thread makes the expected text predictable: failures name thread 'main', and the
    // one-time backtrace note falls on allowed::failure, the first row that fails.
    const auto result =
        run_with_report(fixture_exe, {"--test-threads", "1"}, {}, directory, report);
    EXPECT_EQ(result.exit_code, 101);
    // Of the 27 testcases 11 fail and 3 are skipped, which leaves 13 that count as passed.
    // allowed::failure is one of the 13: its testcase has a system-out child and no failure.
    expect_suite(report, "flatland-fixture", {"27", "11", "0", "3"});

    const std::string equality_failure =
        "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`";
    const std::string non_text = "`flatland::fixture::(anonymous namespace)::FixtureOddity`";
    const std::string oddity = "flatland::fixture::(anonymous namespace)::FixtureOddity";
    // `L:C` takes the place of the line and column numbers, so moving code within the fixture does
    // not change the expected rows.
    const std::string at_fixture = "', tests/fixture/outcome_table.cpp:L:C\n";
    std::vector<Testcase> expected = {
        {"abort", "fails_in_clean_up", "skipped", "", ""},
        // The first failure of the process carries the one-time note.
        {"allowed", "failure", "system-out", "",
         "failed (allowed)\nthread 'main' panicked at '" + equality_failure + at_fixture +
             backtrace_note},
        {"bench", "with_bytes", "", "", ""},
        {"bench", "without_bytes", "", "", ""},
        {"expect", "any_fails", "", "", ""},
        {"expect", "any_returns", "failure", "test did not panic as expected", ""},
        {"expect", "message_matches", "", "", ""},
        {"expect", "message_mismatch", "failure",
         "panic did not contain expected string\n      panic message: `\"assertion failed: index "
         "< size\"`,\n expected substring: `\"out of \\\"range\\\"\"`",
         "thread 'main' panicked at 'assertion failed: index < size" + at_fixture},
        {"expect", "message_non_text", "failure",
         "expected panic with string value,\n found non-string value: " + non_text +
             "\n     expected substring: `\"oddity\"`",
         "thread 'main' panicked at 'uncaught exception " + oddity + ": unknown exception" +
             at_fixture},
        // Returned normally where a failure was expected: no failure text to quote.
        {"expect", "message_returns", "failure", "test failed", ""},
        {"fail", "boolean", "failure", "assertion failed: small > 2",
         "thread 'main' panicked at 'assertion failed: small > 2" + at_fixture},
        {"fail", "equality", "failure", equality_failure,
         "thread 'main' panicked at '" + equality_failure + at_fixture},
        {"fail", "invalid_utf8_output", "failure", "assertion failed: false",
         "bad bytes: " + fffd + fffd + " end\nthread 'main' panicked at 'assertion failed: false" +
             at_fixture},
        {"fail", "non_standard_type", "failure", "test failed",
         "thread 'main' panicked at 'uncaught exception " + oddity + ": unknown exception" +
             at_fixture},
        {"fail", "nonzero_status", "failure",
         "assertion failed: `(left == right)`\n  left: `2`,\n right: `0`: the test returned a "
         "termination value with a non-zero status code (2) which indicates a failure",
         "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `2`,\n right: "
         "`0`: the test returned a termination value with a non-zero status code (2) which "
         "indicates a failure', include/flatland/test_descriptor.hpp:L:C\n"},
        {"fail", "prints_then_fails", "failure", "assertion failed: false",
         "to stdout\nto stderr\nto stdout again\nthread 'main' panicked at 'assertion failed: "
         "false" +
             at_fixture},
        {"fail", "runtime_error", "failure",
         "uncaught exception std::runtime_error: plain runtime error",
         "thread 'main' panicked at 'uncaught exception std::runtime_error: plain runtime error" +
             at_fixture},
        {"ignored", "skipped", "skipped", "", ""},
        {"kind", "documentation", "", "", ""},
        {"kind", "integration", "", "", ""},
        {"kind", "unit", "", "", ""},
        {"kind", "unknown", "", "", ""},
        {"pass", "plain", "", "", ""},
        // Passing output only with --show-output.
        {"pass", "prints", "", "", ""},
        {"probe", "stack_size", "", "", ""},
        {"slow", "runs_past_sixty_seconds", "skipped", "", ""},
        {"timing", "sleeps_120_ms", "", "", ""},
    };
    // Vector equality also checks order and length, so a testcase that is missing, extra or out of
    // place fails. A row holds the path in front of the test's name, the name, the child element,
    // its message and its text.
    EXPECT_EQ(testcases(report), expected);
    // Each test's own time, not the run's.
    EXPECT_EQ(xpath(report, "string(//testcase[@name='sleeps_120_ms']/@time >= 0.12)"), "true");
    // XPath compares numbers and returns `true` or `false` as text; a missing attribute gives
    // `false`. Only a lower bound is checked, because a sleep may last longer than asked, but the
    // run cannot be shorter than the test inside it.
    EXPECT_EQ(xpath(report, "string(/testsuites/@time >= 0.12)"), "true");
}

// The nasty bytes of the markup table's output, as a parser gives them back.
const std::string nasty_text =
    "<b>bold</b> & \"double\" 'single' ]]> <![CDATA[x]]> &amp;\n"
    "nul " +
    fffd + " bell " + fffd + " tab \t cr \r lf\n" + fffd + "[31mred" + fffd + "[0m " + fffd + fffd +
    fffd + fffd + fffd + " del \x7f\ninvalid " + fffd + fffd + " " + fffd + fffd + " " + fffd +
    fffd + fffd + " " + fffd + "\nnon-characters " + fffd + " " + fffd + ", replacement " + fffd +
    ", e\xCC\x81 \xF0\x9F\x98\x80\n";

// The rows hold what the parser returns, so they test the escaping too. A parser turns a literal
// carriage return into a newline, and a literal tab or newline in an attribute into a space; the
// rows expect these characters unchanged, so the report has to write them as character references.
// Control characters that XML 1.0 forbids and invalid UTF-8 come back as U+FFFD, while DEL
// survives.
TEST(JunitReport, NamesOutputAndMessagesFullOfMarkupAndBadBytes) {
    for (const bool show_output : {false, true}) {
        SCOPED_TRACE(show_output ? "--show-output" : "without --show-output");
        const ScratchDirectory directory;
        const std::string report = directory.path() + "/report.xml";
        std::vector<std::string> args = {"--test-threads", "1"};
        if (show_output) {
            args.push_back("--show-output");
        }
        const auto result = run_with_report(fixture_exe, args, {{"FLATLAND_FIXTURE_MARKUP", "1"}},
                                            directory, report);
        EXPECT_EQ(result.exit_code, 101);
        // The 3 failures are the control, expect and quotes rows, and the skipped one is nonchars.
        // The other 5 count as passed, the allowed failure among them.
        expect_suite(report, "flatland-fixture", {"9", "3", "0", "1"});

        // Expected in two places for a failing test: in the message attribute and in the panic
        // line of the captured output. These need different escaping but must decode to the same
        // text.
        const std::string check_message =
            "assertion failed: `(left == right)`\n  left: `1`,\n "
            "right: `2`: <why> & \"because\" 'so'" +
            fffd + fffd;
        const std::string check_report = "thread 'main' panicked at '" + check_message +
                                         "', tests/fixture/markup_table.cpp:L:C\n";
        const std::string thrown_message =
            "uncaught exception std::runtime_error: <error> & "
            "\"quoted\" 'text' ]]>" +
            fffd + fffd + "\t\r\n" + fffd + fffd + " " + fffd + ".";
        // The child's name and its text change together: without --show-output a passing test has
        // no child element, not an empty one. The rows of failed and allowed tests are the same in
        // both passes.
        const std::string passing_output = show_output ? nasty_text : "";
        const std::string passing_child = show_output ? "system-out" : "";
        // A full name is split at its last `::`, so `deep::a::b::]]>` gives `deep::a::b` and
        // `]]>`, and a name without `::` has an empty path.
        const std::vector<Testcase> expected = {
            {"", "no separator <&> ]]>", "", "", ""},
            {"allowed", "<&>", "system-out", "",
             "failed (allowed)\n" + nasty_text + check_report + backtrace_note},
            {"bytes",
             "invalid " + fffd + fffd + " " + fffd + fffd + " " + fffd + fffd + fffd + " " + fffd,
             "", "", ""},
            {"control", "nul " + fffd + " bell " + fffd + " tab \t lf \n cr \r esc " + fffd,
             "failure", thrown_message,
             nasty_text + "thread 'main' panicked at '" + thrown_message +
                 "', tests/fixture/markup_table.cpp:L:C\n"},
            {"deep::a::b", "]]>", passing_child, "", passing_output},
            {"expect", "<mismatch>", "failure",
             "panic did not contain expected string\n      panic message: `\"assertion failed: 1 "
             "+ 1 == 3\"`,\n expected substring: `\"<&\\\"\\'>\"`",
             "thread 'main' panicked at 'assertion failed: 1 + 1 == 3', "
             "tests/fixture/markup_table.cpp:L:C\n"},
            {"markup", "<tag attr=\"v\">&amp;</tag>", passing_child, "", passing_output},
            {"nonchars", fffd + fffd, "skipped", "", ""},
            {"quotes::\"double\"", "'single'", "failure", check_message, nasty_text + check_report},
        };
        EXPECT_EQ(testcases(report), expected);
    }
}

// Each case runs just once, since standard output is not compared here. The rows in `among` need
// only occur somewhere in the report; the counts account for the rest.
TEST(JunitReport, TimeLimitsAndBenchmarks) {
    struct Case {
        std::vector<std::string> args;
        Counts counts;
        std::vector<Testcase> among;  // testcases the report must hold
    };
    // `--exact` keeps one test, whose 120 ms are over the limit that --ensure-time applies. The
    // filter `b` matches names containing that letter: the two benchmarks,
    // abort::fails_in_clean_up, fail::boolean and probe::stack_size. That makes 5 testcases, of
    // which the 3 plain tests are skipped.
    const std::vector<Case> cases = {
        {{"-Z", "unstable-options", "--ensure-time", "--exact", "timing::sleeps_120_ms"},
         {"1", "1", "0", "0"},
         {{"timing", "sleeps_120_ms", "failure", "time limit exceeded", ""}}},
        // Measured benchmarks pass; the plain tests that --bench leaves out are skipped.
        {{"--bench", "--test-threads", "1", "b"},
         {"5", "0", "0", "3"},
         {{"bench", "with_bytes", "", "", ""}, {"fail", "boolean", "skipped", "", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ScratchDirectory directory;
        const std::string report = directory.path() + "/report.xml";
        const auto result = run(fixture_exe, c.args, {{"XML_OUTPUT_FILE", report}});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.exit_code, c.counts.failures == "0" ? 0 : 101);
        EXPECT_EQ(directory.entries(), std::vector<std::string>{"report.xml"});
        expect_well_formed(report);
        expect_suite(report, "flatland-fixture", c.counts);
        const std::vector<Testcase> found = testcases(report);
        for (const Testcase& testcase : c.among) {
            EXPECT_NE(std::find(found.begin(), found.end(), testcase), found.end())
                << ::testing::PrintToString(testcase);
        }
    }
}

TEST(JunitReport, TestsExecutableWithARelativePath) {
    const ScratchDirectory directory;
    // The path is relative, so the child's working directory decides where the report goes. It has
    // to be set on the spec before run_process starts the child; a report written elsewhere would
    // leave the scratch directory empty.
    testing::ProcessSpec in_directory = spec_for(tests_exe, {}, {{"XML_OUTPUT_FILE", "r.xml"}});
    in_directory.working_directory = directory.path();
    const auto result = testing::run_process(in_directory);
    EXPECT_EQ(result.exit_code, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(directory.entries(), std::vector<std::string>{"r.xml"});
    const std::string report = directory.path() + "/r.xml";
    expect_well_formed(report);
    expect_suite(report, "flatland-tests", {"6", "0", "0", "0"});
    std::vector<Testcase> expected = {
        {"collections::sparse_grid_2d::tests", "test_basic_setting_removing", "", "", ""},
        {"collections::sparse_grid_2d::tests", "test_setting_at_chunk_borders", "", "", ""},
        {"collections::sparse_grid_2d::tests", "test_setting_getting_around_zero", "", "", ""},
        {"color::color_type::tests", "test_from_hex", "", "", ""},
        {"glmh::angle::tests", "angle_to_dir", "", "", ""},
        {"glmh::angle::tests", "dir_to_angle", "", "", ""},
    };
    EXPECT_EQ(testcases(report), expected);
}

// The directory `missing` does not exist, so the report cannot be opened. Empty standard output
// shows that the error comes before the `running` heading, and the last check shows that the
// directory is not created on the way.
TEST(JunitReport, AnUnwritablePathIsAnIoErrorBeforeTheRun) {
    const ScratchDirectory directory;
    const auto result =
        run(tests_exe, {}, {{"XML_OUTPUT_FILE", directory.path() + "/missing/r.xml"}});
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error: io error when listing tests: No such file or directory (os error 2, "
              "ENOENT)\n");
    EXPECT_EQ(result.exit_code, 101);
    EXPECT_EQ(directory.entries(), std::vector<std::string>{});
}

TEST(JunitReport, OnlyRunsWriteAReport) {
    const std::vector<std::vector<std::string>> cases = {{"--list"}, {"--help"}, {"--bogus"}};
    for (const auto& args : cases) {
        // A new directory for each set of arguments, so a report written in one pass cannot be
        // mistaken for the work of another.
        const ScratchDirectory directory;
        const auto plain = run(tests_exe, args);
        const auto reported =
            run(tests_exe, args, {{"XML_OUTPUT_FILE", directory.path() + "/r.xml"}});
        EXPECT_EQ(reported.out, plain.out) << args[0];
        EXPECT_EQ(reported.err, plain.err) << args[0];
        EXPECT_EQ(reported.exit_code, plain.exit_code) << args[0];
        EXPECT_EQ(directory.entries(), std::vector<std::string>{}) << args[0];
    }
    // An empty value is no path: the run goes on without a report.
    const auto empty = run(tests_exe, {"--test-threads", "1"}, {{"XML_OUTPUT_FILE", ""}});
    // If the empty value were opened as a path, the io error line would appear here and the status
    // would be 101.
    EXPECT_EQ(empty.err, "");
    EXPECT_EQ(empty.exit_code, 0);
}

}  // namespace
}  // namespace flatland::e2e
