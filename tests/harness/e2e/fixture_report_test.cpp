// The fixture's table covers every outcome; the same selection is compared in each format.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// Whole table but the entries whose output varies from run to run (timing, stack size,
// benchmark figures); the aborting and the slow entries stay ignored.
const std::vector<std::string> stable_selection = {
    "--test-threads", "1", "--skip", "timing::", "--skip", "probe::", "--skip", "bench::"};

// The failures sections and the summary are the same in the human and the terse format.
const std::string failures_and_summary = R"__(
failures:

---- expect::any_returns stdout ----
note: test did not panic as expected
---- expect::message_mismatch stdout ----
thread 'main' panicked at 'assertion failed: index < size', tests/fixture/outcome_table.cpp:L:C
note: panic did not contain expected string
      panic message: `"assertion failed: index < size"`,
 expected substring: `"out of \"range\""`
---- expect::message_non_text stdout ----
thread 'main' panicked at 'uncaught exception flatland::fixture::(anonymous namespace)::FixtureOddity: unknown exception', tests/fixture/outcome_table.cpp:L:C
note: expected panic with string value,
 found non-string value: `flatland::fixture::(anonymous namespace)::FixtureOddity`
     expected substring: `"oddity"`
---- fail::boolean stdout ----
thread 'main' panicked at 'assertion failed: small > 2', tests/fixture/outcome_table.cpp:L:C

---- fail::equality stdout ----
thread 'main' panicked at 'assertion failed: `(left == right)`
  left: `2`,
 right: `3`', tests/fixture/outcome_table.cpp:L:C

---- fail::invalid_utf8_output stdout ----
bad bytes: �� end
thread 'main' panicked at 'assertion failed: false', tests/fixture/outcome_table.cpp:L:C

---- fail::non_standard_type stdout ----
thread 'main' panicked at 'uncaught exception flatland::fixture::(anonymous namespace)::FixtureOddity: unknown exception', tests/fixture/outcome_table.cpp:L:C

---- fail::nonzero_status stdout ----
thread 'main' panicked at 'assertion failed: `(left == right)`
  left: `2`,
 right: `0`: the test returned a termination value with a non-zero status code (2) which indicates a failure', include/flatland/test_descriptor.hpp:L:C

---- fail::prints_then_fails stdout ----
to stdout
to stderr
to stdout again
thread 'main' panicked at 'assertion failed: false', tests/fixture/outcome_table.cpp:L:C

---- fail::runtime_error stdout ----
thread 'main' panicked at 'uncaught exception std::runtime_error: plain runtime error', tests/fixture/outcome_table.cpp:L:C


failures:
    expect::any_returns
    expect::message_mismatch
    expect::message_non_text
    expect::message_returns
    fail::boolean
    fail::equality
    fail::invalid_utf8_output
    fail::non_standard_type
    fail::nonzero_status
    fail::prints_then_fails
    fail::runtime_error

test result: FAILED. 8 passed; 12 failed (1 allowed); 3 ignored; 0 measured; 4 filtered out

)__";

// The 23 lines are the 27 entries less the four skipped ones, and they add up to the summary: 8
// passed, 12 failed and 3 ignored. The 12 include `allowed::failure`, which is missing from the
// list of failures, so that list has 11 names. The shared text is appended while the program
// starts, in order of definition, so `failures_and_summary` has to stay above this string.
const std::string pretty_report = R"__(
running 23 tests
test abort::fails_in_clean_up ... ignored
test allowed::failure ... FAILED (allowed)
test expect::any_fails ... ok
test expect::any_returns ... FAILED
test expect::message_matches ... ok
test expect::message_mismatch ... FAILED
test expect::message_non_text ... FAILED
test expect::message_returns ... FAILED
test fail::boolean ... FAILED
test fail::equality ... FAILED
test fail::invalid_utf8_output ... FAILED
test fail::non_standard_type ... FAILED
test fail::nonzero_status ... FAILED
test fail::prints_then_fails ... FAILED
test fail::runtime_error ... FAILED
test ignored::skipped ... ignored
test kind::documentation ... ok
test kind::integration ... ok
test kind::unit ... ok
test kind::unknown ... ok
test pass::plain ... ok
test pass::prints ... ok
test slow::runs_past_sixty_seconds ... ignored
)__" + failures_and_summary;

// One character for each line of the human report, in the same order: `i` ignored, `a` allowed
// failure, `.` passed, `F` failed. The progress has no newline of its own, and 23 results are too
// few for a break at a hundred. The newline that opens `failures_and_summary` ends the line here,
// whereas in the human report it makes a blank line.
const std::string terse_report = R"__(
running 23 tests
ia.F.FFFFFFFFFFi......i)__" + failures_and_summary;

// Compared byte by byte, so the order of keys matters: `event` comes before `name` when a test
// starts and after it when it ends. In the raw string `\n` is a backslash and an `n`, just as JSON
// escapes a newline. The quotes around `range` are escaped twice, once by the message and once by
// JSON. Only `allowed::failure` carries the backtrace note, being the first failure of the run;
// the text formats do not print its output, so the note is nowhere in them.
const std::string json_report = R"__({ "type": "suite", "event": "started", "test_count": 23 }
{ "type": "test", "event": "started", "name": "abort::fails_in_clean_up" }
{ "type": "test", "name": "abort::fails_in_clean_up", "event": "ignored" }
{ "type": "test", "event": "started", "name": "allowed::failure" }
{ "type": "test", "name": "allowed::failure", "event": "allowed_failure", "stdout": "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `2`,\n right: `3`', tests/fixture/outcome_table.cpp:L:C\nnote: run with `FLATLAND_BACKTRACE=1` environment variable to display a backtrace\n" }
{ "type": "test", "event": "started", "name": "expect::any_fails" }
{ "type": "test", "name": "expect::any_fails", "event": "ok" }
{ "type": "test", "event": "started", "name": "expect::any_returns" }
{ "type": "test", "name": "expect::any_returns", "event": "failed", "message": "test did not panic as expected" }
{ "type": "test", "event": "started", "name": "expect::message_matches" }
{ "type": "test", "name": "expect::message_matches", "event": "ok" }
{ "type": "test", "event": "started", "name": "expect::message_mismatch" }
{ "type": "test", "name": "expect::message_mismatch", "event": "failed", "stdout": "thread 'main' panicked at 'assertion failed: index < size', tests/fixture/outcome_table.cpp:L:C\n", "message": "panic did not contain expected string\n      panic message: `\"assertion failed: index < size\"`,\n expected substring: `\"out of \\\"range\\\"\"`" }
{ "type": "test", "event": "started", "name": "expect::message_non_text" }
{ "type": "test", "name": "expect::message_non_text", "event": "failed", "stdout": "thread 'main' panicked at 'uncaught exception flatland::fixture::(anonymous namespace)::FixtureOddity: unknown exception', tests/fixture/outcome_table.cpp:L:C\n", "message": "expected panic with string value,\n found non-string value: `flatland::fixture::(anonymous namespace)::FixtureOddity`\n     expected substring: `\"oddity\"`" }
{ "type": "test", "event": "started", "name": "expect::message_returns" }
{ "type": "test", "name": "expect::message_returns", "event": "failed" }
{ "type": "test", "event": "started", "name": "fail::boolean" }
{ "type": "test", "name": "fail::boolean", "event": "failed", "stdout": "thread 'main' panicked at 'assertion failed: small > 2', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::equality" }
{ "type": "test", "name": "fail::equality", "event": "failed", "stdout": "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `2`,\n right: `3`', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::invalid_utf8_output" }
{ "type": "test", "name": "fail::invalid_utf8_output", "event": "failed", "stdout": "bad bytes: �� end\nthread 'main' panicked at 'assertion failed: false', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::non_standard_type" }
{ "type": "test", "name": "fail::non_standard_type", "event": "failed", "stdout": "thread 'main' panicked at 'uncaught exception flatland::fixture::(anonymous namespace)::FixtureOddity: unknown exception', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::nonzero_status" }
{ "type": "test", "name": "fail::nonzero_status", "event": "failed", "stdout": "thread 'main' panicked at 'assertion failed: `(left == right)`\n  left: `2`,\n right: `0`: the test returned a termination value with a non-zero status code (2) which indicates a failure', include/flatland/test_descriptor.hpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::prints_then_fails" }
{ "type": "test", "name": "fail::prints_then_fails", "event": "failed", "stdout": "to stdout\nto stderr\nto stdout again\nthread 'main' panicked at 'assertion failed: false', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "fail::runtime_error" }
{ "type": "test", "name": "fail::runtime_error", "event": "failed", "stdout": "thread 'main' panicked at 'uncaught exception std::runtime_error: plain runtime error', tests/fixture/outcome_table.cpp:L:C\n" }
{ "type": "test", "event": "started", "name": "ignored::skipped" }
{ "type": "test", "name": "ignored::skipped", "event": "ignored" }
{ "type": "test", "event": "started", "name": "kind::documentation" }
{ "type": "test", "name": "kind::documentation", "event": "ok" }
{ "type": "test", "event": "started", "name": "kind::integration" }
{ "type": "test", "name": "kind::integration", "event": "ok" }
{ "type": "test", "event": "started", "name": "kind::unit" }
{ "type": "test", "name": "kind::unit", "event": "ok" }
{ "type": "test", "event": "started", "name": "kind::unknown" }
{ "type": "test", "name": "kind::unknown", "event": "ok" }
{ "type": "test", "event": "started", "name": "pass::plain" }
{ "type": "test", "name": "pass::plain", "event": "ok" }
{ "type": "test", "event": "started", "name": "pass::prints" }
{ "type": "test", "name": "pass::prints", "event": "ok" }
{ "type": "test", "event": "started", "name": "slow::runs_past_sixty_seconds" }
{ "type": "test", "name": "slow::runs_past_sixty_seconds", "event": "ignored" }
{ "type": "suite", "event": "failed", "passed": 8, "failed": 12, "allowed_fail": 1, "ignored": 3, "measured": 0, "filtered_out": 4 }
)__";

// With --show-output both formats add the same successes section before the summary.
const std::string successes_and_summary = R"__(
successes:

---- pass::prints stdout ----
hello from a passing test


successes:
    pass::plain
    pass::prints

test result: ok. 2 passed; 0 failed; 0 ignored; 0 measured; 25 filtered out

)__";

// `pass::plain` wrote nothing, so it is listed among the successes by name but has no output
// section.
const std::string pretty_successes = R"__(
running 2 tests
test pass::plain ... ok
test pass::prints ... ok
)__" + successes_and_summary;

// The two dots are the whole progress; as in the terse report above, the newline that opens the
// shared text ends their line.
const std::string terse_successes = R"__(
running 2 tests
..)__" + successes_and_summary;

// This format has no successes section. The output travels in the `ok` event of the test that
// wrote it, and `pass::plain` has no `stdout` key since it wrote nothing. In `json_report`, which
// is made without `--show-output`, the event of `pass::prints` has no `stdout` either.
const std::string json_successes = R"__({ "type": "suite", "event": "started", "test_count": 2 }
{ "type": "test", "event": "started", "name": "pass::plain" }
{ "type": "test", "name": "pass::plain", "event": "ok" }
{ "type": "test", "event": "started", "name": "pass::prints" }
{ "type": "test", "name": "pass::prints", "event": "ok", "stdout": "hello from a passing test\n" }
{ "type": "suite", "event": "ok", "passed": 2, "failed": 0, "allowed_fail": 0, "ignored": 0, "measured": 0, "filtered_out": 25 }
)__";

// One way of asking for a format, with the report it has to produce. Several rows may share a
// report.
struct FormatCase {
    // Added after the arguments that all rows of a test have in common.
    std::vector<std::string> extra_args;
    // Points to one of the strings above, which live as long as the program. The address of a
    // temporary would dangle by the time the loop reads it.
    const std::string* expected;
};

// The same selection runs once for each way of naming a format, so any difference between the
// reports comes from the format alone. A change to the fixture's table has to be carried into the
// human, terse and JSON texts alike.
TEST(FixtureReport, EveryOutcomeInEveryFormat) {
    // `-q` and `--format terse` have to give identical bytes, and an explicit `--format json` wins
    // over `-q`.
    const std::vector<FormatCase> cases = {
        {{}, &pretty_report},
        {{"-q"}, &terse_report},
        {{"--format", "terse"}, &terse_report},
        {{"-Z", "unstable-options", "--format", "json"}, &json_report},
        {{"-q", "-Z", "unstable-options", "--format", "json"}, &json_report},
    };
    for (const auto& row : cases) {
        // A copy, because the shared selection is constant and each row adds its own arguments.
        // The selection runs on one thread, which keeps the results in a fixed order.
        auto args = stable_selection;
        args.insert(args.end(), row.extra_args.begin(), row.extra_args.end());
        const auto result = run(fixture_exe, args);
        const std::string where = ::testing::PrintToString(row.extra_args);
        // The expected texts already hold `L:C`. Masking works inside the JSON strings as well, as
        // it looks only for a `.cpp` or `.hpp` suffix followed by two numbers.
        EXPECT_EQ(mask_locations(result.out), *row.expected) << where;
        // Stays empty although `fail::prints_then_fails` writes to standard error: both streams
        // are captured together, and the report shows `to stderr` between the two lines written to
        // standard output.
        EXPECT_EQ(result.err, "") << where;
        // The selection has failures that are not allowed, so the run fails in each format, JSON
        // included.
        EXPECT_EQ(result.exit_code, 101) << where;
    }
}

// Output of passing tests is normally dropped. The option brings it back, as a section in the text
// formats and as an extra key in JSON.
TEST(FixtureReport, ShowOutputAddsTheSuccessesOfPassingTests) {
    const std::vector<FormatCase> cases = {
        {{}, &pretty_successes},
        {{"-q"}, &terse_successes},
        {{"-Z", "unstable-options", "--format", "json"}, &json_successes},
    };
    for (const auto& row : cases) {
        // `pass::` selects two of the 27 entries, which gives the 25 filtered out in each expected
        // text.
        auto args = std::vector<std::string>{"--test-threads", "1", "--show-output", "pass::"};
        args.insert(args.end(), row.extra_args.begin(), row.extra_args.end());
        const auto result = run(fixture_exe, args);
        const std::string where = ::testing::PrintToString(row.extra_args);
        // Compared without masking, since a passing test's report holds no source locations.
        EXPECT_EQ(result.out, *row.expected) << where;
        EXPECT_EQ(result.err, "") << where;
        EXPECT_EQ(result.exit_code, 0) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e
