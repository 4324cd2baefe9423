// The word-level rules: free arguments, long and one-letter options, values, repetitions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.hpp"

namespace flatland::harness::detail::testing {
namespace {

// One command line that must be refused. `arguments` leaves out the program name, and its views
// point at string literals, so they stay valid for the whole run. `message` is the complete error
// text, compared for equality.
struct RejectedLine {
    std::vector<std::string_view> arguments;
    std::string message;
};

// Deriving from the clean environment keeps variables set by the caller of the test program from
// changing how a line is parsed.
class RejectedCommandLine : public CleanEnvironmentTest,
                            public ::testing::WithParamInterface<RejectedLine> {};

TEST_P(RejectedCommandLine, GivesTheFirstSyntaxError) {
    // The program name has to come first, as in `argv`. `parse` would add it too, but it takes an
    // initializer list and the parameter holds a vector, so the words are joined here.
    std::vector<std::string_view> words{"flatland-tests"};
    words.insert(words.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    // For a line that was accepted, `error_message` yields `<options>` or `<help>`, so a wrong
    // acceptance fails the comparison and shows what came instead.
    EXPECT_EQ(error_message(parse_options(words)), GetParam().message);
}

// A group of letters is read one at a time: in `-qx` the flag `q` is accepted and `x` is refused,
// and in `-h=1` the `=` is read as the next letter, because one-letter options have no `=` form.
// The two bytes C3 A9 are one UTF-8 character and must be reported whole, not cut after the first
// byte.
INSTANTIATE_TEST_SUITE_P(
    Syntax, RejectedCommandLine,
    ::testing::Values(
        // Unknown names, named without dashes or attached value.
        RejectedLine{{"--frobnicate"}, "Unrecognized option: 'frobnicate'"},
        RejectedLine{{"--frobnicate=3"}, "Unrecognized option: 'frobnicate'"},
        RejectedLine{{"--Help"}, "Unrecognized option: 'Help'"},
        RejectedLine{{"--hel"}, "Unrecognized option: 'hel'"},
        RejectedLine{{"--=x"}, "Unrecognized option: ''"},
        RejectedLine{{"-x"}, "Unrecognized option: 'x'"},
        RejectedLine{{"-H"}, "Unrecognized option: 'H'"},
        RejectedLine{{"-qx"}, "Unrecognized option: 'x'"},
        RejectedLine{{"-h=1"}, "Unrecognized option: '='"},
        RejectedLine{{"-\xC3\xA9"}, "Unrecognized option: '\xC3\xA9'"},
        // Missing values.
        RejectedLine{{"--test-threads"}, "Argument to option 'test-threads' missing"},
        RejectedLine{{"--logfile"}, "Argument to option 'logfile' missing"},
        RejectedLine{{"--list", "--skip"}, "Argument to option 'skip' missing"},
        RejectedLine{{"-Z"}, "Argument to option 'Z' missing"},
        RejectedLine{{"-qZ"}, "Argument to option 'Z' missing"},
        // Flags with attached values, even empty ones.
        RejectedLine{{"--list=yes"}, "Option 'list' does not take an argument"},
        RejectedLine{{"--list="}, "Option 'list' does not take an argument"},
        RejectedLine{{"--help=1"}, "Option 'help' does not take an argument"},
        // Repetitions, named by the long name; a letter and its long name are one option.
        RejectedLine{{"-h", "--help"}, "Option 'help' given more than once"},
        RejectedLine{{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        RejectedLine{{"-qq"}, "Option 'quiet' given more than once"},
        RejectedLine{{"--list", "--list"}, "Option 'list' given more than once"},
        RejectedLine{{"-Zunstable-options", "-Z", "unstable-options"},
                     "Option 'Z' given more than once"},
        RejectedLine{{"--report-time", "--report-time=plain"},
                     "Option 'report-time' given more than once"},
        // Repetitions are reported in option-table order, not command-line order.
        RejectedLine{{"--exact", "--exact", "--ignored", "--ignored"},
                     "Option 'ignored' given more than once"},
        // An error at a word stops parsing before the repetition check.
        RejectedLine{{"--list", "--list", "--bogus"}, "Unrecognized option: 'bogus'"},
        RejectedLine{{"--bogus", "--list=1"}, "Unrecognized option: 'bogus'"},
        RejectedLine{{"--list=1", "--bogus"}, "Option 'list' does not take an argument"},
        // Help needs a command line that parses.
        RejectedLine{{"--help", "--bogus"}, "Unrecognized option: 'bogus'"},
        RejectedLine{{"--help", "--test-threads"}, "Argument to option 'test-threads' missing"}));

// The cleared environment matters here: a filter variable left set by the caller would add a
// filter to lines that give none, and the checks for empty filters would fail.
class CommandLineSyntax : public CleanEnvironmentTest {};

TEST_F(CommandLineSyntax, ValueWordIsTakenWhateverItLooksLike) {
    // Each option that needs a value takes the next word without looking at it: `--logfile` takes
    // `--list`, `--test-threads` takes `-3` and `--skip` takes `--`.
    const auto result = parse({"--logfile", "--list", "--test-threads", "-3", "--skip", "--"});
    ASSERT_TRUE(std::holds_alternative<OptionError>(result)) << describe(result);
    // "-3" became the thread count, so the error is about its value, not about an option.
    EXPECT_EQ(error_message(result),
              "argument for --test-threads must be a number > 0 (error: invalid digit found in "
              "string)");

    // The first `--skip` consumes `--`, which therefore does not end the options, and the second
    // `--skip` is still read as one. The skips become `--` and `-`, and no word is left over as a
    // filter.
    const auto accepted = parse({"--logfile", "--list", "--skip", "--", "--skip", "-"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(accepted)) << describe(accepted);
    const auto& options = std::get<RunOptions>(accepted);
    EXPECT_EQ(options.logfile, "--list");
    EXPECT_FALSE(options.list);
    EXPECT_EQ(options.skip, (std::vector<std::string>{"--", "-"}));
    EXPECT_TRUE(options.filters.empty());
}

TEST_F(CommandLineSyntax, EveryFreeArgumentIsAFilterInCommandLineOrder) {
    // Options may stand between filters. A lone dash and an empty word are free arguments too, and
    // the second `first` is kept, since filters are neither sorted nor made unique.
    const auto result = parse({"--list", "first", "--exact", "second", "-", "", "first"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    const auto& options = std::get<RunOptions>(result);
    EXPECT_EQ(options.filters, (std::vector<std::string>{"first", "second", "-", "", "first"}));
    EXPECT_TRUE(options.list);
    EXPECT_TRUE(options.exact);

    const auto dash = parse({"-", "--list"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(dash)) << describe(dash);
    EXPECT_EQ(std::get<RunOptions>(dash).filters, std::vector<std::string>{"-"});

    // An empty word is one empty filter, which is not the same as having no filters.
    const auto empty = parse({""});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(empty)) << describe(empty);
    EXPECT_EQ(std::get<RunOptions>(empty).filters, std::vector<std::string>{""});
}

TEST_F(CommandLineSyntax, DoubleDashEndsOptions) {
    // The first `--` is dropped and each word after it is a filter, including the second `--`.
    // Options before it keep their effect, so `exact` is set while `list` is not.
    const auto result = parse({"--exact", "--", "--bogus", "--list", "--"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    const auto& options = std::get<RunOptions>(result);
    EXPECT_EQ(options.filters, (std::vector<std::string>{"--bogus", "--list", "--"}));
    EXPECT_FALSE(options.list);
    EXPECT_TRUE(options.exact);

    // Behind the separator even `--help` is a plain word, so the result is a set of options and
    // not a help request.
    EXPECT_TRUE(std::holds_alternative<RunOptions>(parse({"--", "--help"})));
}

TEST_F(CommandLineSyntax, LetterValueAttachedOrNextWord) {
    // `--report-time` is refused without the unstable-options gate, so a filled `time_options`
    // proves that the value of `Z` was read in each spelling. In `-qZunstable-options`, `q` is a
    // flag and `Z` takes what follows it.
    for (const auto& words :
         {std::vector<std::string_view>{"flatland-tests", "-Zunstable-options", "--report-time"},
          std::vector<std::string_view>{"flatland-tests", "-Z", "unstable-options",
                                        "--report-time"},
          std::vector<std::string_view>{"flatland-tests", "-qZunstable-options",
                                        "--report-time"}}) {
        const auto result = parse_options(words);
        ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
        EXPECT_TRUE(std::get<RunOptions>(result).time_options.has_value());
    }
    // In a group, the letter that takes a value takes the rest of the word.
    EXPECT_EQ(error_message(parse({"-Zq"})), "Unrecognized option to `Z`");
}

TEST_F(CommandLineSyntax, ReportTimeTakesOnlyAnAttachedValue) {
    // The value of `--report-time` is optional, so a following word cannot be told from a filter
    // and is treated as one: `colored` lands in `filters` and the colour setting stays false.
    const auto separate = parse({"-Z", "unstable-options", "--report-time", "colored"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(separate)) << describe(separate);
    const auto& options = std::get<RunOptions>(separate);
    EXPECT_EQ(options.filters, std::vector<std::string>{"colored"});
    ASSERT_TRUE(options.time_options.has_value());
    EXPECT_FALSE(options.time_options->colored);

    const auto attached = parse({"-Z", "unstable-options", "--report-time=colored"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(attached)) << describe(attached);
    EXPECT_TRUE(std::get<RunOptions>(attached).filters.empty());
    EXPECT_TRUE(std::get<RunOptions>(attached).time_options->colored);

    // Without the gate the free word does not change the refusal.
    EXPECT_EQ(error_message(parse({"--report-time", "colored"})),
              "The \"report-time\" flag is only accepted with \"-Z unstable-options\"");
}

TEST_F(CommandLineSyntax, SkipMayRepeatAndKeepsOrder) {
    // `--skip` is exempt from the rule that refuses repeated options. Both ways of giving the
    // value may be mixed, and an empty value is kept as an entry of its own.
    const auto result = parse({"--skip", "sparse_grid", "--skip=angle", "--skip", ""});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    EXPECT_EQ(std::get<RunOptions>(result).skip,
              (std::vector<std::string>{"sparse_grid", "angle", ""}));
}

TEST_F(CommandLineSyntax, AttachedValueMayBeEmptyOrContainEquals) {
    // Only the first `=` separates name from value, so `--skip=a=b` yields `a=b`. `--logfile=`
    // gives an empty value, whereas a final `--logfile` without `=` is refused as missing its
    // argument.
    const auto result = parse({"--logfile=", "--skip=a=b"});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    EXPECT_EQ(std::get<RunOptions>(result).logfile, "");
    EXPECT_EQ(std::get<RunOptions>(result).skip, std::vector<std::string>{"a=b"});
}

TEST_F(CommandLineSyntax, HelpSkipsValidation) {
    // These lines pass the word-level rules but hold values that validation would refuse, such as
    // zero threads. Help must therefore be decided after the words are parsed and before their
    // values are checked. The last line also shows that `h` is found inside a group.
    for (const auto& words : {
             std::vector<std::string_view>{"p", "--help", "--color", "purple"},
             std::vector<std::string_view>{"p", "-h", "--report-time", "--ignored",
                                           "--include-ignored", "-Z", "nope"},
             std::vector<std::string_view>{"p", "--test-threads=0", "-qh"},
         }) {
        EXPECT_TRUE(std::holds_alternative<HelpRequested>(parse_options(words)))
            << describe(parse_options(words));
    }
}

TEST_F(CommandLineSyntax, NoWordsAtAllGivesDefaults) {
    // Here even the program name is absent, so the parser must not assume a first word to step
    // over. The last check passes the name alone and must be accepted as well.
    const auto result = parse_options({});
    ASSERT_TRUE(std::holds_alternative<RunOptions>(result)) << describe(result);
    EXPECT_TRUE(std::get<RunOptions>(result).filters.empty());
    EXPECT_TRUE(std::holds_alternative<RunOptions>(parse({})));
}

}  // namespace
}  // namespace flatland::harness::detail::testing
