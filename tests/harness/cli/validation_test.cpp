// From parsed words to RunOptions: the gate, the value rules, the validation order and the
// fields every option sets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.hpp"

namespace flatland::harness::detail::testing {
namespace {

// A command line that has to be rejected, without the program name, and the complete error text
// expected for it.
struct InvalidLine {
    std::vector<std::string_view> arguments;
    std::string message;
};

// CleanEnvironmentTest already brings in ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would add a second Test base.
class InvalidCommandLine : public CleanEnvironmentTest,
                           public ::testing::WithParamInterface<InvalidLine> {};

// parse_options takes the program name as its first word, so one is put in front of the row's
// arguments. Without it the first argument would be taken for the name.
TEST_P(InvalidCommandLine, GivesTheFirstValidationError) {
    std::vector<std::string_view> words{"flatland-tests"};
    words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    EXPECT_EQ(error_message(parse_options(words)), GetParam().message);
}

// The value of -Z that admits the gated flags. The match is exact: the rows below show it rejected
// with the last letter missing and with capitals.
constexpr std::string_view gate = "unstable-options";

// A single leading plus belongs to a number, so +0 is read as 0 and gets the message for zero,
// while ++4 and -0 fail on a character and a lone + counts as empty. 18446744073709551616 is 2^64,
// one more than 64 bits can hold. json is a known format behind the gate, so it gets the gate's
// message and not the list of formats. The row for the two ignored flags opens the gate first, or
// the gate's message would come instead.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidCommandLine,
    ::testing::Values(
        InvalidLine{{"-Z", "unstable-option"}, "Unrecognized option to `Z`"},
        InvalidLine{{"-Z", "Unstable-Options"}, "Unrecognized option to `Z`"},
        InvalidLine{{"-Z="}, "Unrecognized option to `Z`"},
        InvalidLine{{"--force-run-in-process"},
                    "The \"force-run-in-process\" flag is only accepted with \"-Z "
                    "unstable-options\""},
        InvalidLine{{"--exclude-should-panic"},
                    "The \"exclude-should-panic\" flag is only accepted with \"-Z "
                    "unstable-options\""},
        InvalidLine{{"--include-ignored"},
                    "The \"include-ignored\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--report-time=colored"},
                    "The \"report-time\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--ensure-time"},
                    "The \"ensure-time\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"-Z", gate, "--include-ignored", "--ignored"},
                    "the options --include-ignored and --ignored are mutually exclusive"},
        InvalidLine{{"--test-threads", "0"}, "argument for --test-threads must not be 0"},
        InvalidLine{{"--test-threads=+0"}, "argument for --test-threads must not be 0"},
        InvalidLine{{"--test-threads", "four"},
                    "argument for --test-threads must be a number > 0 (error: invalid digit found "
                    "in string)"},
        InvalidLine{{"--test-threads", " 4"},
                    "argument for --test-threads must be a number > 0 (error: invalid digit found "
                    "in string)"},
        InvalidLine{{"--test-threads", "++4"},
                    "argument for --test-threads must be a number > 0 (error: invalid digit found "
                    "in string)"},
        InvalidLine{{"--test-threads", "-0"},
                    "argument for --test-threads must be a number > 0 (error: invalid digit found "
                    "in string)"},
        InvalidLine{{"--test-threads="},
                    "argument for --test-threads must be a number > 0 (error: cannot parse "
                    "integer from empty string)"},
        InvalidLine{{"--test-threads", "+"},
                    "argument for --test-threads must be a number > 0 (error: cannot parse "
                    "integer from empty string)"},
        InvalidLine{{"--test-threads", "18446744073709551616"},
                    "argument for --test-threads must be a number > 0 (error: number too large "
                    "to fit in target type)"},
        // Digits are read left to right: an overflow before a bad character is an overflow.
        InvalidLine{{"--test-threads", "99999999999999999999x"},
                    "argument for --test-threads must be a number > 0 (error: number too large "
                    "to fit in target type)"},
        InvalidLine{{"--color", "Always"},
                    "argument for --color must be auto, always, or never (was Always)"},
        InvalidLine{{"--color="}, "argument for --color must be auto, always, or never (was )"},
        InvalidLine{{"--format", "json"},
                    "The \"json\" format is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--format", "xml"},
                    "argument for --format must be pretty, terse, or json (was xml)"},
        InvalidLine{{"-q", "--format", "Terse"},
                    "argument for --format must be pretty, terse, or json (was Terse)"}));

// Each pair fails two checks at once; the one earlier in the validation order wins.
INSTANTIATE_TEST_SUITE_P(
    Order, InvalidCommandLine,
    ::testing::Values(
        InvalidLine{{"--format", "xml", "--color", "x", "--test-threads", "0", "--ignored",
                     "--include-ignored", "--ensure-time", "-Z", "bad"},
                    "Unrecognized option to `Z`"},
        InvalidLine{{"--ensure-time", "--report-time", "--include-ignored",
                     "--exclude-should-panic", "--force-run-in-process"},
                    "The \"force-run-in-process\" flag is only accepted with \"-Z "
                    "unstable-options\""},
        InvalidLine{
            {"--ensure-time", "--report-time", "--include-ignored", "--exclude-should-panic"},
            "The \"exclude-should-panic\" flag is only accepted with \"-Z "
            "unstable-options\""},
        InvalidLine{{"--ensure-time", "--report-time", "--include-ignored"},
                    "The \"include-ignored\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--ensure-time", "--report-time"},
                    "The \"report-time\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--include-ignored", "--ignored", "--format", "json"},
                    "The \"include-ignored\" flag is only accepted with \"-Z unstable-options\""},
        InvalidLine{{"--test-threads", "0", "-Zunstable-options", "--ignored", "--include-ignored"},
                    "the options --include-ignored and --ignored are mutually exclusive"},
        InvalidLine{{"--color", "x", "--test-threads", "0"},
                    "argument for --test-threads must not be 0"},
        InvalidLine{{"--format", "x", "--color", "x"},
                    "argument for --color must be auto, always, or never (was x)"},
        InvalidLine{{"--format", "json", "--color", "x"},
                    "argument for --color must be auto, always, or never (was x)"}));

class Validation : public CleanEnvironmentTest {};

// Unwraps the options of a command line that has to be accepted. A rejection is recorded as a
// failure with its description, and default options are returned so that the test goes on without
// an exception from std::get; later expectations in that test may then fail too. ADD_FAILURE is
// used because the ASSERT macros need a function returning void.
RunOptions accepted(std::initializer_list<std::string_view> arguments) {
    auto result = parse(arguments);
    if (!std::holds_alternative<RunOptions>(result)) {
        ADD_FAILURE() << "rejected: " << describe(result);
        return {};
    }
    return std::get<RunOptions>(std::move(result));
}

// Among the on/off fields only run_tests starts as true.
TEST_F(Validation, DefaultsWithoutOptions) {
    const RunOptions options = accepted({});
    EXPECT_FALSE(options.list);
    EXPECT_TRUE(options.filters.empty());
    EXPECT_FALSE(options.exact);
    EXPECT_FALSE(options.force_run_in_process);
    EXPECT_FALSE(options.exclude_expected_failure);
    EXPECT_EQ(options.run_ignored, RunIgnored::Normal);
    EXPECT_TRUE(options.run_tests);
    EXPECT_FALSE(options.bench_mode);
    EXPECT_FALSE(options.logfile.has_value());
    EXPECT_FALSE(options.nocapture);
    EXPECT_EQ(options.color, ColorChoice::Auto);
    EXPECT_EQ(options.format, ReportFormat::Pretty);
    // Unset is different from every number that can be given: worker_count then turns to the
    // environment variable or the processors.
    EXPECT_FALSE(options.test_threads.has_value());
    EXPECT_TRUE(options.skip.empty());
    EXPECT_FALSE(options.time_options.has_value());
    EXPECT_FALSE(options.show_output);
}

// Some fields are named differently from their flags: --exclude-should-panic sets
// exclude_expected_failure, and --include-ignored sets a value of run_ignored. Three of the flags
// used here are gated, so the line has to carry -Z unstable-options to be accepted at all.
TEST_F(Validation, FlagsSetTheirFields) {
    const RunOptions options =
        accepted({"-Z", "unstable-options", "--force-run-in-process", "--exclude-should-panic",
                  "--include-ignored", "--list", "--exact", "--nocapture", "--show-output",
                  "--logfile", "out.log", "--color", "never"});
    EXPECT_TRUE(options.force_run_in_process);
    EXPECT_TRUE(options.exclude_expected_failure);
    EXPECT_EQ(options.run_ignored, RunIgnored::Include);
    EXPECT_TRUE(options.list);
    EXPECT_TRUE(options.exact);
    EXPECT_TRUE(options.nocapture);
    EXPECT_TRUE(options.show_output);
    EXPECT_EQ(options.logfile, "out.log");
    EXPECT_EQ(options.color, ColorChoice::Never);

    // --ignored needs no -Z, unlike --include-ignored. Both write run_ignored, which holds a
    // single mode, and giving the two together is an error.
    EXPECT_EQ(accepted({"--ignored"}).run_ignored, RunIgnored::Only);
    EXPECT_EQ(accepted({"--color=always"}).color, ColorChoice::Always);
    EXPECT_EQ(accepted({"--color=auto"}).color, ColorChoice::Auto);
}

// A plus sign and leading zeros are accepted, so 007 is 7. The last value is 2^64 - 1, the largest
// that fits; one more is the overflow row among the invalid lines.
TEST_F(Validation, ThreadCount) {
    EXPECT_EQ(accepted({"--test-threads", "+3"}).test_threads, 3u);
    EXPECT_EQ(accepted({"--test-threads=007"}).test_threads, 7u);
    EXPECT_EQ(accepted({"--test-threads", "18446744073709551615"}).test_threads,
              18446744073709551615u);
}

// --bench alone switches the tests off, and adding --test switches them on again. So run_tests is
// false only for --bench without --test; with neither flag it is true, as the defaults show.
TEST_F(Validation, BenchAndTest) {
    const RunOptions bench = accepted({"--bench"});
    EXPECT_TRUE(bench.bench_mode);
    EXPECT_FALSE(bench.run_tests);

    const RunOptions both = accepted({"--bench", "--test"});
    EXPECT_TRUE(both.bench_mode);
    EXPECT_TRUE(both.run_tests);

    const RunOptions test = accepted({"--test"});
    EXPECT_FALSE(test.bench_mode);
    EXPECT_TRUE(test.run_tests);
}

// The quiet flag stands for the terse format but gives way to an explicit --format, so -q with
// --format pretty is Pretty.
TEST_F(Validation, QuietAndFormat) {
    EXPECT_EQ(accepted({"-q"}).format, ReportFormat::Terse);
    EXPECT_EQ(accepted({"--quiet"}).format, ReportFormat::Terse);
    EXPECT_EQ(accepted({"-q", "--format", "pretty"}).format, ReportFormat::Pretty);
    EXPECT_EQ(accepted({"--format=terse"}).format, ReportFormat::Terse);
    // json is accepted only with the gate open; -Z also takes its value attached to the letter.
    EXPECT_EQ(accepted({"-q", "-Zunstable-options", "--format", "json"}).format,
              ReportFormat::Json);
}

// Either time flag is enough to fill time_options, but only --ensure-time turns on enforce_limits.
// Both are gated, so each line here starts with -Z.
TEST_F(Validation, TimeOptions) {
    const RunOptions report = accepted({"-Zunstable-options", "--report-time"});
    ASSERT_TRUE(report.time_options.has_value());
    EXPECT_FALSE(report.time_options->colored);
    EXPECT_FALSE(report.time_options->enforce_limits);

    // Only the exact attached value "colored" colours.
    for (const std::string_view word : {"--report-time=plain", "--report-time=Colored",
                                        "--report-time=", "--report-time=colored "}) {
        // An unknown value is no error here, unlike a bad --color: the times are still reported,
        // only without colour. The last word ends in a space, which is enough to miss the match.
        const RunOptions plain = accepted({"-Zunstable-options", word});
        ASSERT_TRUE(plain.time_options.has_value()) << word;
        EXPECT_FALSE(plain.time_options->colored) << word;
    }

    // --ensure-time on its own colours the times, although nothing on the line asks for colour.
    const RunOptions ensure = accepted({"-Zunstable-options", "--ensure-time"});
    ASSERT_TRUE(ensure.time_options.has_value());
    EXPECT_TRUE(ensure.time_options->colored);
    EXPECT_TRUE(ensure.time_options->enforce_limits);

    // With both flags the colour follows --report-time, which has no value here, so it is off
    // although --ensure-time alone would turn it on. The limits stay enforced.
    const RunOptions both = accepted({"-Zunstable-options", "--ensure-time", "--report-time"});
    ASSERT_TRUE(both.time_options.has_value());
    EXPECT_FALSE(both.time_options->colored);
    EXPECT_TRUE(both.time_options->enforce_limits);

    // The thresholds come from the first line, which names no limits, so these are the defaults.
    // Integration and documentation tests get ten times the limits of unit tests: 500 and 1000 ms
    // against 50 and 100 ms.
    const TimeOptions defaults = *report.time_options;
    EXPECT_EQ(defaults.unit.warn, std::chrono::milliseconds(50));
    EXPECT_EQ(defaults.unit.critical, std::chrono::milliseconds(100));
    EXPECT_EQ(defaults.integration.warn, std::chrono::milliseconds(500));
    EXPECT_EQ(defaults.integration.critical, std::chrono::milliseconds(1000));
    EXPECT_EQ(defaults.documentation.warn, std::chrono::milliseconds(500));
    EXPECT_EQ(defaults.documentation.critical, std::chrono::milliseconds(1000));
}

// The six values all differ, so a wrong kind or a swap of warn and critical shows up. Unknown
// takes none of them: it gives 60 and 120 seconds whatever the three fields hold. No command line
// is parsed, so a plain TEST is enough.
TEST(TimeOptionsThreshold, PicksTheKindsThreshold) {
    TimeOptions time;
    time.unit = {std::chrono::milliseconds(1), std::chrono::milliseconds(2)};
    time.integration = {std::chrono::milliseconds(3), std::chrono::milliseconds(4)};
    time.documentation = {std::chrono::milliseconds(5), std::chrono::milliseconds(6)};
    EXPECT_EQ(time.threshold_for(TestKind::Unit).critical, std::chrono::milliseconds(2));
    EXPECT_EQ(time.threshold_for(TestKind::Integration).warn, std::chrono::milliseconds(3));
    EXPECT_EQ(time.threshold_for(TestKind::Documentation).critical, std::chrono::milliseconds(6));
    EXPECT_EQ(time.threshold_for(TestKind::Unknown).warn, std::chrono::seconds(60));
    EXPECT_EQ(time.threshold_for(TestKind::Unknown).critical, std::chrono::seconds(120));
}

}  // namespace
}  // namespace flatland::harness::detail::testing
