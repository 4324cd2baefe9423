// Backtraces as a failing program writes them: the probe fails a check in a chosen way and
// these tests read its standard error.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/lines.hpp"
#include "support/process.hpp"

namespace {

using flatland::testing::lines_of;

using flatland::testing::ProcessResult;
using flatland::testing::ProcessSpec;
using flatland::testing::run_process;

// Relative to the source root, as the report line and the shortened frame paths print it.
const std::string probe_source = "tests/checks/backtrace/backtrace_probe.cpp";
// Closes each short backtrace. The tests also use it to find where one report ends and the next
// begins, so it has to match the output to the last character.
const std::string short_note =
    "note: Some details are omitted, run with `FLATLAND_BACKTRACE=full` for a verbose "
    "backtrace.\n";

// Runs the probe in a process of its own, because the backtrace mode is read once and then kept.
// The default directory is the source root, which makes frame paths print as `./tests/...`.
ProcessResult run_probe(const std::string& scenario, const std::string& mode,
                        const std::string& directory = FLATLAND_SOURCE_DIR) {
    ProcessSpec spec;
    spec.program = FLATLAND_BACKTRACE_PROBE;
    spec.args = {scenario};
    spec.env["FLATLAND_BACKTRACE"] = mode;
    spec.working_directory = directory;
    auto result = run_process(spec);
    // The report line's column is the checks' business (and differs between compilers);
    // these tests pin the rest of the line.
    static const std::regex report_column(R"((backtrace_probe\.cpp:\d+):\d+\n)");
    // `backtrace_probe.cpp:24:5` at the end of a line becomes `backtrace_probe.cpp:24:<column>`.
    // Frame locations carry a line number but no column, so the pattern leaves them alone.
    result.err = std::regex_replace(result.err, report_column, "$1:<column>\n");
    return result;
}

// The line of the probe's source that carries "// probe: <tag>".
std::string line_of(const std::string& tag) {
    // Looks the number up at run time, so lines may move in the probe without edits here. The
    // probe must have been built from the same text, or the numbers disagree.
    std::ifstream source(std::string(FLATLAND_SOURCE_DIR) + "/" + probe_source);
    std::string text;
    // Lines count from 1, as in compiler locations. The tag must end its line, and the first match
    // wins, so each tag has to be unique.
    for (int number = 1; std::getline(source, text); ++number) {
        if (text.ends_with("// probe: " + tag)) {
            return std::to_string(number);
        }
    }
    // ASSERT macros need a void function, so this records the failure and returns a placeholder
    // for the caller to go on with.
    ADD_FAILURE() << "no line tagged " << tag;
    return "?";
}

// The location line under a name in a short backtrace; the spaces are part of the layout under
// test.
std::string short_at(const std::string& tag) {
    return "             at ./" + probe_source + ":" + line_of(tag) + "\n";
}

// The thread is `<unnamed>` because the probe never sets a name. The column placeholder matches
// what run_probe puts in.
std::string panic_line(const std::string& message, const std::string& tag) {
    return "thread '<unnamed>' panicked at '" + message + "', " + probe_source + ":" +
           line_of(tag) + ":<column>\n";
}

// A full backtrace, line by line: the frames with their numbers and addresses, and every
// name with its location. Fails the test on any line out of the layout.
struct FullFrame {
    std::uint64_t address = 0;
    // Runs parallel to locations, one entry each per name. Inlined calls come first, innermost at
    // the front, and the function that owns the frame is at the back.
    std::vector<std::string> names;
    std::vector<std::string> locations;  // "file:line", or "" where none follows the name
};

std::vector<FullFrame> parse_full(const std::vector<std::string>& lines) {
    // A number padded to 4, `: `, an address padded to 18, ` - ` and the name. The name thus
    // starts after 4 + 2 + 18 + 3 = 27 characters.
    static const std::regex frame_line(R"(^( {0,3}\d+): ( *0x[1-9a-f][0-9a-f]*) - (.+)$)");
    // Further names line up with the first one at 27 spaces. The non-space that must follow keeps
    // out location lines, which are indented by 31.
    static const std::regex inlined_line(R"(^ {27}(\S.*)$)");
    static const std::regex location_line(R"(^ {31}at (.+:\d+)$)");
    std::vector<FullFrame> frames;
    for (const auto& line : lines) {
        std::smatch match;
        if (std::regex_match(line, match, frame_line)) {
            // The pattern alone would accept a number with too little padding, so the width is
            // checked here: 7 must appear as three spaces and the digit.
            EXPECT_EQ(match[1].length(), 4) << line;
            // Frames are numbered from 0 without gaps, so the number equals the count of frames
            // read so far.
            EXPECT_EQ(std::stoul(match[1].str()), frames.size()) << line;
            // `0x` and up to 16 digits, padded on the left with spaces.
            EXPECT_EQ(match[2].length(), 18) << line;
            FullFrame frame;
            frame.address = std::stoull(match[2].str(), nullptr, 16);
            frame.names.push_back(match[3]);
            // An empty location for the new name, to be filled if an `at` line follows.
            frame.locations.emplace_back();
            frames.push_back(frame);
        } else if (!frames.empty() && std::regex_match(line, match, location_line) &&
                   frames.back().locations.back().empty()) {
            // Belongs to the latest name. A second location for the same name fails the condition
            // above and is reported as out of the layout.
            frames.back().locations.back() = match[1];
        } else if (!frames.empty() && std::regex_match(line, match, inlined_line)) {
            frames.back().names.push_back(match[1]);
            frames.back().locations.emplace_back();
        } else {
            // Records the failure and reads on, so one run lists every bad line.
            ADD_FAILURE() << "line out of the full layout: '" << line << "'";
        }
    }
    return frames;
}

// Index of the first frame whose own function's name starts with the prefix, or -1.
int frame_named(const std::vector<FullFrame>& frames, const std::string& prefix, int from = 0) {
    for (int index = from; index < static_cast<int>(frames.size()); ++index) {
        // The back entry is the frame's own function. A function that was inlined into another is
        // therefore not found by its own name.
        if (frames[static_cast<std::size_t>(index)].names.back().starts_with(prefix)) {
            return index;
        }
    }
    return -1;
}

// One probe scenario and the whole standard error it must produce.
struct ShortCase {
    std::string scenario;
    std::string expected;
};

TEST(ShortBacktrace, ShowsTheFramesFromTheFailingFunctionToTheTest) {
    const std::vector<ShortCase> cases = {
        {"boolean", panic_line("assertion failed: value == 0", "boolean check") +
                        "stack backtrace:\n"
                        "   0: probe::check_value(int)\n" +
                        short_at("boolean check") + "   1: probe::test_boolean()\n" +
                        short_at("test calls boolean") + short_note},
        // The equality check's own helper frames stay hidden as well.
        {"equality", panic_line("assertion failed: `(left == right)`\n  left: `1`,\n right: `0`",
                                "equality check") +
                         "stack backtrace:\n"
                         "   0: probe::check_equal(int)\n" +
                         short_at("equality check") + "   1: probe::test_equality()\n" +
                         short_at("test calls equality") + short_note},
        // So do those of checked arithmetic.
        {"overflow", panic_line("attempt to multiply with overflow", "overflow") +
                         "stack backtrace:\n"
                         "   0: probe::square(long)\n" +
                         short_at("overflow") + "   1: probe::test_overflow()\n" +
                         short_at("test calls overflow") + short_note},
        // An inlined call is a further name of the same frame, innermost first, each with
        // its own line.
        {"inlined", panic_line("assertion failed: value == 0", "inlined check") +
                        "stack backtrace:\n"
                        "   0: probe::inlined_check(int)\n" +
                        short_at("inlined check") + "      probe::call_inlined_check(int)\n" +
                        short_at("inlined call") + "   1: probe::test_inlined()\n" +
                        short_at("test calls inlined") + short_note},
    };
    for (const auto& [scenario, expected] : cases) {
        // Names the scenario in any failure message, since all cases share the same two checks.
        SCOPED_TRACE(scenario);
        const auto result = run_probe(scenario, "1");
        // Compares the entire output, so an extra helper frame or a stray line fails the case as
        // surely as a wrong name does.
        EXPECT_EQ(result.err, expected);
        // 101 is what the probe returns after catching the failed check. It returns 0 if nothing
        // failed and 2 for an unknown scenario.
        EXPECT_EQ(result.exit_code, 101);
    }
}

TEST(ShortBacktrace, ShowsPathsOutsideTheCurrentDirectoryInFull) {
    // The probe's own directory does not contain the source file, so frame paths cannot be
    // shortened to `./`. The report line keeps its relative path either way.
    const auto directory = std::filesystem::path(FLATLAND_BACKTRACE_PROBE).parent_path();
    const auto result = run_probe("boolean", "1", directory.string());
    const std::string absolute = std::string(FLATLAND_SOURCE_DIR) + "/" + probe_source;
    EXPECT_EQ(result.err, panic_line("assertion failed: value == 0", "boolean check") +
                              "stack backtrace:\n"
                              "   0: probe::check_value(int)\n"
                              "             at " +
                              absolute + ":" + line_of("boolean check") +
                              "\n"
                              "   1: probe::test_boolean()\n"
                              "             at " +
                              absolute + ":" + line_of("test calls boolean") + "\n" + short_note);
}

TEST(ShortBacktrace, OutsideATestShowsEverythingFromTheFailingFunctionOutward) {
    // In this scenario main calls the check directly, without the boundary call that marks where a
    // test begins, so nothing cuts the trace off at the outer end.
    const auto result = run_probe("outside_test", "1");
    const auto lines = lines_of(result.err);
    // The report line, the heading, two frames of two lines each and the note make 7. The stricter
    // check further down then demands at least one start-up frame as well.
    ASSERT_GE(lines.size(), 7u) << result.err;
    EXPECT_EQ(lines[1], "stack backtrace:");
    EXPECT_EQ(lines[2], "   0: probe::check_value(int)");
    // lines_of drops the line ends, while the helpers that build expected text include them.
    EXPECT_EQ(lines[3] + "\n", short_at("boolean check"));
    EXPECT_EQ(lines[4], "   1: main");
    EXPECT_EQ(lines[5] + "\n", short_at("main calls boolean"));
    // The process's start-up frames follow main, then the note.
    EXPECT_TRUE(result.err.ends_with(short_note)) << result.err;
    EXPECT_GT(lines.size(), 7u) << result.err;
    // Addresses belong to the full layout only.
    EXPECT_EQ(result.err.find("0x"), std::string::npos) << result.err;
}

TEST(FullBacktrace, ShowsEveryFrameWithItsAddressAndNoNote) {
    const auto result = run_probe("boolean", "full");
    auto lines = lines_of(result.err);
    ASSERT_GE(lines.size(), 3u) << result.err;
    EXPECT_EQ(lines[0] + "\n", panic_line("assertion failed: value == 0", "boolean check"));
    EXPECT_EQ(lines[1], "stack backtrace:");
    // Drops the report line and the heading, so that parse_full sees frames alone. A note at the
    // end would be reported there as a line out of the layout.
    lines.erase(lines.begin(), lines.begin() + 2);
    const auto frames = parse_full(lines);

    // The failure machinery, the test and the frames below the test, in order.
    const int end_marker = frame_named(frames, "flatland::core::detail::call_at_backtrace_end(");
    const int fail = frame_named(frames, "flatland::core::fail(", end_marker);
    // The check's out-of-line reporter, with whatever it calls on the way to fail().
    const int reporter =
        frame_named(frames, "flatland::core::detail::FatalCheck::operator=(", fail);
    const int check = frame_named(frames, "probe::check_value(int)", reporter);
    const int test = frame_named(frames, "probe::test_boolean()", check);
    const int begin_marker =
        frame_named(frames, "flatland::core::detail::call_with_backtrace_boundary(", test);
    const int harness = frame_named(frames, "probe::run_as_test(", begin_marker);
    const int main = frame_named(frames, "main", harness);
    // At least one frame, from the walk itself, lies inside the end marker. A short backtrace
    // hides these frames; the full one must show them.
    ASSERT_GE(end_marker, 1) << result.err;
    EXPECT_EQ(fail, end_marker + 1) << result.err;
    // Only the order is required here, as helper frames may sit between the reporter and fail().
    // The other neighbours must be directly adjacent.
    ASSERT_GT(reporter, fail) << result.err;
    ASSERT_EQ(check, reporter + 1) << result.err;
    EXPECT_EQ(test, check + 1) << result.err;
    EXPECT_EQ(begin_marker, test + 1) << result.err;
    EXPECT_EQ(harness, begin_marker + 1) << result.err;
    EXPECT_EQ(main, harness + 1) << result.err;

    const std::string absolute = std::string(FLATLAND_SOURCE_DIR) + "/" + probe_source;
    const auto& check_frame = frames[static_cast<std::size_t>(check)];
    // The full layout prints absolute paths even though the probe runs in the source root.
    EXPECT_EQ(check_frame.locations.back(), absolute + ":" + line_of("boolean check"));
    EXPECT_EQ(frames[static_cast<std::size_t>(test)].locations.back(),
              absolute + ":" + line_of("test calls boolean"));
    EXPECT_EQ(result.err.find("note:"), std::string::npos) << result.err;
}

TEST(ShortBacktrace, StopsAfter101VisitedFrames) {
    // The full backtrace of the same failure tells how many frames a short one skips before
    // the failing function; the skipped and the shown frames together make the cap.
    const auto full = run_probe("deep", "full");
    auto full_lines = lines_of(full.err);
    ASSERT_GE(full_lines.size(), 2u) << full.err;
    full_lines.erase(full_lines.begin(), full_lines.begin() + 2);
    const auto frames = parse_full(full_lines);
    // Everything inside the failing function: the frames that a short backtrace visits but does
    // not print.
    const int skipped = frame_named(frames, "probe::check_value(int)");
    ASSERT_GT(skipped, 0) << full.err;
    // A depth of 200 alone gives 201 recursive frames, so a longer trace also shows that the full
    // mode is not held to the cap of 101.
    ASSERT_GT(frames.size(), 201u) << full.err;

    const auto result = run_probe("deep", "1");
    EXPECT_TRUE(result.err.ends_with(short_note)) << result.err;
    // Matches the numbered frame lines of the short layout. Location lines are indented further
    // and start with `at`, so they are passed over.
    const std::regex frame_line(R"(^ {0,3}(\d+): (.+)$)");
    std::vector<std::string> shown;
    for (const auto& line : lines_of(result.err)) {
        std::smatch match;
        if (std::regex_match(line, match, frame_line)) {
            EXPECT_EQ(std::stoul(match[1].str()), shown.size()) << line;
            shown.push_back(match[2]);
        }
    }
    // If 6 frames were skipped, 95 would remain: check_value and 94 levels of the recursion.
    ASSERT_EQ(static_cast<int>(shown.size()), 101 - skipped) << result.err;
    EXPECT_EQ(shown.front(), "probe::check_value(int)");
    // The cap is reached long before the recursion ends, so the test function and the harness
    // never come into view.
    for (std::size_t index = 1; index < shown.size(); ++index) {
        EXPECT_EQ(shown[index], "probe::recurse_then_fail(int)") << "frame " << index;
    }
    EXPECT_EQ(result.exit_code, 101);
}

TEST(FailureWhileFailing, WritesAFullBacktraceAndAborts) {
    // The mode asks for short backtraces. The first report obeys it, while the second is written
    // in full regardless.
    const auto result = run_probe("failure_while_failing", "1");
    // The process must die by the signal of abort() and not return a status, so no exit code is
    // checked.
    EXPECT_EQ(result.signal, SIGABRT);
    // Stops after the name of frame 1, because the call in that function carries no tag to look
    // its line up by.
    const std::string first = panic_line("assertion failed: value == 0", "boolean check") +
                              "stack backtrace:\n"
                              "   0: probe::check_value(int)\n" +
                              short_at("boolean check") +
                              "   1: probe::test_failure_while_failing()\n";
    ASSERT_TRUE(result.err.starts_with(first)) << result.err;
    // The first note ends the first report, and the second report follows directly after it.
    const auto second_start = result.err.find(short_note);
    ASSERT_NE(second_start, std::string::npos) << result.err;
    auto second = lines_of(result.err.substr(second_start + short_note.size()));
    ASSERT_GE(second.size(), 3u) << result.err;
    // Both failures come from the same line of check_value, so the two report lines are identical.
    EXPECT_EQ(second[0] + "\n", panic_line("assertion failed: value == 0", "boolean check"));
    EXPECT_EQ(second[1], "stack backtrace:");
    EXPECT_EQ(second.back(), "thread panicked while panicking. aborting.");
    // Takes off the report line and heading at the front and the closing message at the back,
    // which parse_full would reject.
    second.erase(second.begin(), second.begin() + 2);
    second.pop_back();
    const auto frames = parse_full(second);
    // The second failure comes from the destructor that runs while the first one unwinds
    // (the destructor may be inlined into the test).
    const int check = frame_named(frames, "probe::check_value(int)");
    ASSERT_GT(check, 0) << result.err;
    ASSERT_LT(check + 1, static_cast<int>(frames.size())) << result.err;
    // The front entry is the innermost name, so this holds whether the destructor has its own
    // frame or is inlined into the test.
    EXPECT_EQ(frames[static_cast<std::size_t>(check) + 1].names.front(),
              "probe::FailsWhenDestroyed::~FailsWhenDestroyed()")
        << result.err;
    // Searches by the frame's own function: one frame further out if the destructor stands alone,
    // or the same frame if it was inlined.
    EXPECT_GT(frame_named(frames, "probe::test_failure_while_failing()", check), check)
        << result.err;
}

}  // namespace
