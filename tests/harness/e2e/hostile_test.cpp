// Tests that misbehave on purpose, each run between tests that pass and fail, in-process (serial
// and on two threads) and isolated (one and two workers): the exact exit status, a JUnit report
// that a parser reads and that holds every selected test with its verdict, one summary at most,
// and no process left behind. Where a mode cannot keep the report whole or clean up after a
// test, the row says so; the README names the mode that can.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "marked_processes.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

const std::string hostile_table_fixture_exe = FLATLAND_HOSTILE_TABLE_FIXTURE_EXE;

// A run that takes longer has hung: it is killed, and the case fails.
constexpr std::chrono::seconds run_bound{30};

// What a shell shows for a process that a signal ended.
constexpr int by_signal(int signal) {
    return 128 + signal;
}

enum class Verdict { Passed, Failed, Error, Absent };

// How much of the JUnit report there is at the run's end.
enum class Report {
    Whole,       // every selected test
    UpToTheEnd,  // the process ended with the test: those finished by then, and the test
    Missing,     // no file: the process ended without running any handler
};

struct Expected {
    int status;  // as a shell shows it
    Verdict verdict;
    std::string message = {};  // part of the test's failure or error message
    Report report = Report::Whole;
    bool leaves_processes = false;  // only where the run cannot reach them
};

struct HostileCase {
    std::string test;
    std::optional<Expected> in_process;  // none: the case would hang an in-process run
    std::optional<Expected> isolated;
    std::string time_limit = {};  // FLATLAND_TEST_TIMEOUT of the isolated runs
};

void PrintTo(const HostileCase& row, std::ostream* out) {
    *out << row.test;
}

struct Mode {
    std::string name;
    std::string isolation;
    std::string threads;
    bool isolated() const { return isolation == "process"; }
};

const std::vector<Mode> modes = {
    {"in-process, serial", "thread", "1"},
    {"in-process, 2 threads", "thread", "2"},
    {"isolated, 1 worker", "process", "1"},
    {"isolated, 2 workers", "process", "2"},
};

// The well-behaved neighbours: names sort before and after every misbehaving namespace.
struct Neighbour {
    std::string classname;
    std::string name;
    bool before;
    bool fails;
};
const std::vector<Neighbour> neighbours = {
    {"a_before", "fails", true, true},
    {"a_before", "passes", true, false},
    {"z_after", "fails", false, true},
    {"z_after", "passes", false, false},
};
const std::string neighbour_message =
    "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`";

std::string child_of(Verdict verdict) {
    switch (verdict) {
        case Verdict::Failed:
            return "failure";
        case Verdict::Error:
            return "error";
        default:
            return "";
    }
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// In-process, a crash or an exit ends the run with the test: the crash handler writes what
// it has, with the test as an error.
Expected ends_run(int status, std::string message) {
    return {status, Verdict::Error, std::move(message), Report::UpToTheEnd};
}
Expected fails_only_itself(std::string message) {
    return {101, Verdict::Failed, std::move(message)};
}
const Expected passes{101, Verdict::Passed};  // 101: the neighbours fail

const std::string segv = "SIGSEGV (invalid memory access: address not mapped)";

// Under a sanitizer, its runtime fails checks of its own once the process has no descriptor
// left (seen with the address and undefined-behaviour sanitizers: status 1, "invalid vptr" on a
// shared pointer, in-process and in a worker alike), before the harness can report: runs of
// that case would measure the sanitizer, so it runs only without one.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif

const std::vector<HostileCase> cases = {
    {"ends::calls_exit_0", ends_run(101, "called exit with status 0"),
     fails_only_itself("called exit with status 0")},
    {"ends::calls_exit_3", ends_run(101, "called exit with status 3"),
     fails_only_itself("called exit with status 3")},
    {"ends::calls_quick_exit", ends_run(101, "called quick_exit"),
     fails_only_itself("called quick_exit")},
    {"ends::spawned_thread_calls_exit", ends_run(101, "called exit with status 0"),
     fails_only_itself("called exit with status 0")},
    // No handler runs: in-process the run reads as a success and leaves no report.
    {"hostile::calls_underscore_exit_0", Expected{0, Verdict::Absent, {}, Report::Missing},
     fails_only_itself("the test's process ended with status 0")},
    {"hostile::sends_itself_sigkill",
     Expected{by_signal(SIGKILL), Verdict::Absent, {}, Report::Missing},
     fails_only_itself("the test's process ended by signal 9 (SIGKILL)")},
    {"crash::aborts", ends_run(by_signal(SIGABRT), "SIGABRT (abort)"),
     fails_only_itself("SIGABRT (abort)")},
    {"crash::dereferences_null", ends_run(by_signal(SIGSEGV), segv), fails_only_itself(segv)},
    {"crash::divides_by_zero",
     ends_run(by_signal(SIGFPE), "SIGFPE (arithmetic error: integer division by zero)"),
     fails_only_itself("SIGFPE (arithmetic error: integer division by zero)")},
    {"crash::overflows_its_stack", ends_run(by_signal(SIGSEGV), "stack overflow"),
     fails_only_itself("stack overflow")},
    {"crash::spawned_thread_dereferences_null", ends_run(by_signal(SIGSEGV), segv),
     fails_only_itself(segv)},
    {"crash::two_threads_dereference_null", ends_run(by_signal(SIGSEGV), segv),
     fails_only_itself(segv)},
    // Hangs: only a time limit ends them, and a limit isolates.
    {"misbehaving::loops_forever", std::nullopt, fails_only_itself("killed after 1 second"), "1"},
    {"misbehaving::child_process_hangs", std::nullopt, fails_only_itself("killed after 1 second"),
     "1"},
    {"hostile::escapes_its_process_group", std::nullopt, fails_only_itself("killed after 1 second"),
     "1"},
    // The report stays valid XML; the message keeps what it can of the text.
    {"hostile::writes_control_characters", fails_only_itself(" right: `2`: bell"),
     fails_only_itself(" right: `2`: bell")},
    {"hostile::changes_directory", passes, passes},
    {"hostile::closes_standard_output", passes, passes},
    {"hostile::replaces_standard_output_and_error", passes, passes},
    {"hostile::lowers_the_descriptor_limit", sanitized ? std::nullopt : std::optional(passes),
     sanitized ? std::nullopt : std::optional(passes)},
    {"hostile::forks_and_the_child_returns", passes, passes},
    // In-process nothing may kill a process the user's test started.
    {"hostile::starts_a_daemon", Expected{101, Verdict::Passed, {}, Report::Whole, true}, passes},
    // Descriptor 3 is the worker's channel only in isolated runs.
    {"hostile::writes_junk_to_descriptor_3", std::nullopt,
     fails_only_itself("the worker's channel was corrupted")},
    {"hostile::forges_a_passed_result_on_descriptor_3", std::nullopt,
     fails_only_itself("the worker's channel was corrupted")},
    {"hostile::throws_an_int", fails_only_itself("test failed"), fails_only_itself("test failed")},
    {"hostile::writes_a_huge_output", fails_only_itself("assertion failed"),
     fails_only_itself("assertion failed")},
    {"hostile::leaves_a_thread_running", passes, passes},
};

class Hostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Hostile, KeepsTheRunHonestInEveryModeItApplies) {
    const HostileCase& row = GetParam();
    if (!row.in_process && !row.isolated) {
        GTEST_SKIP() << "no mode applies in this build";
    }
    for (const Mode& mode : modes) {
        const std::optional<Expected>& expected = mode.isolated() ? row.isolated : row.in_process;
        if (!expected) {
            continue;
        }
        SCOPED_TRACE(row.test + ", " + mode.name);
        const testing::ScratchDirectory scratch;
        const ProcessMarker marker;
        // Relative, and resolved where the run starts: a test that changes directory must not
        // move it.
        const std::string report_name = "report-" + marker.value + ".xml";
        Env env = {{"FLATLAND_TEST_ISOLATION", mode.isolation},
                   {"XML_OUTPUT_FILE", report_name},
                   {marker.name, marker.value}};
        if (mode.isolated() && !row.time_limit.empty()) {
            env["FLATLAND_TEST_TIMEOUT"] = row.time_limit;
        }
        std::vector<std::string> args = {"--exact", row.test, "--test-threads", mode.threads};
        for (const Neighbour& neighbour : neighbours) {
            args.push_back(neighbour.classname + "::" + neighbour.name);
        }
        testing::ProcessSpec spec =
            spec_for(hostile_table_fixture_exe, args, with_own_crash_handlers(env));
        spec.working_directory = scratch.path();
        spec.time_limit = run_bound;
        const testing::ProcessResult result = testing::run_process(spec);

        // Nothing of the run lingers, whatever this case expects.
        const std::vector<std::string> left =
            expected->leaves_processes ? processes_marked(marker) : processes_left(marker);
        kill_marked(marker);
        EXPECT_EQ(!left.empty(), expected->leaves_processes) << left.size() << " processes left";

        ASSERT_FALSE(result.timed_out) << "hung: killed after " << run_bound.count() << " s";
        EXPECT_EQ(result.signal != 0 ? by_signal(result.signal) : result.exit_code,
                  expected->status)
            << result.err;
        EXPECT_LE(count_of(result.out, "\ntest result: "), 1u) << "a second report:\n"
                                                               << result.out;

        // The report lands where it was asked for when the run started, and nowhere else.
        const std::string report = scratch.path() + "/" + report_name;
        const bool stray = std::filesystem::remove("/" + report_name);
        EXPECT_FALSE(stray) << "the report followed the test's working directory";
        if (expected->report == Report::Missing) {
            EXPECT_FALSE(std::filesystem::exists(report));
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(report)) << result.err;
        expect_well_formed(report);
        const std::vector<Testcase> found = testcases(report);
        EXPECT_EQ(xpath(report, "string(/testsuites/@tests)"), std::to_string(found.size()));

        const auto separator = row.test.rfind("::");
        const auto hostile =
            std::find_if(found.begin(), found.end(), [&](const Testcase& testcase) {
                return testcase.classname == row.test.substr(0, separator) &&
                       testcase.name == row.test.substr(separator + 2);
            });
        ASSERT_NE(hostile, found.end());
        EXPECT_EQ(hostile->child, child_of(expected->verdict));
        EXPECT_NE(hostile->message.find(expected->message), std::string::npos) << hostile->message;

        const bool whole = expected->report == Report::Whole;
        for (const Neighbour& neighbour : neighbours) {
            const auto at = std::find_if(found.begin(), found.end(), [&](const Testcase& tc) {
                return tc.classname == neighbour.classname && tc.name == neighbour.name;
            });
            const std::string name = neighbour.classname + "::" + neighbour.name;
            // A serial run that ends with the test has run those before it, none after; in a
            // parallel one, any may have finished by then.
            const bool must_be_there = whole || (mode.threads == "1" && neighbour.before);
            const bool cannot_be_there = !whole && mode.threads == "1" && !neighbour.before;
            if (at == found.end()) {
                EXPECT_FALSE(must_be_there) << name << " is missing from the report";
                continue;
            }
            EXPECT_FALSE(cannot_be_there) << name << " ran after the run ended";
            EXPECT_EQ(at->child, neighbour.fails ? "failure" : "") << name;
            EXPECT_EQ(at->message, neighbour.fails ? neighbour_message : "") << name;
        }
        if (whole) {
            EXPECT_EQ(found.size(), 1 + neighbours.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Hostile, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             std::string name = info.param.test;
                             name.replace(name.find("::"), 2, "_");
                             return name;
                         });

}  // namespace
}  // namespace flatland::e2e
