// Tests that turn on the process they run in: the run's files stay where the run started, the
// JUnit report holds every test whatever happened to the directory, the standard streams or the
// descriptors, and a child that a test forks never reports as the run. Each run starts in a
// scratch directory with relative paths, and is killed if it outlives its time limit.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "support/read_file.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

namespace fs = std::filesystem;
using flatland::testing::read_file;
using flatland::testing::ScratchDirectory;

const std::string hostile_fixture_exe = FLATLAND_HOSTILE_FIXTURE_EXE;

// The sanitizers' runtimes open files while the process runs (UBSan to check a dynamic type, for
// one), and fail the process themselves when three descriptors leave them none.
#if defined(FLATLAND_SANITIZED)
constexpr bool descriptor_limit_runs = false;
#else
constexpr bool descriptor_limit_runs = true;
#endif

// How the tests run: serially on the main thread, on two test threads, or in worker processes.
struct Mode {
    std::string name;
    std::vector<std::string> args;
    Env env;
    bool in_process;
};

const std::vector<Mode> modes = {
    {"serial", {"--test-threads", "1"}, {}, true},
    {"2 threads", {"--test-threads", "2"}, {}, true},
    {"isolated", {"--test-threads", "2"}, {{"FLATLAND_TEST_ISOLATION", "process"}}, false},
};

struct FixtureRun {
    testing::ProcessResult result;
    std::string report;  // the JUnit report's path
};

// Runs the fixture in `directory` with a JUnit report named after the directory, so that a
// report that went astray cannot be mistaken for another run's.
FixtureRun run_in(const ScratchDirectory& directory, const Mode& mode, const std::string& filter,
                  Env env = {}, std::vector<std::string> more_args = {},
                  std::optional<std::string> stdout_path = std::nullopt, bool leak_check = true) {
    std::vector<std::string> args = mode.args;
    args.insert(args.end(), more_args.begin(), more_args.end());
    args.push_back(filter);
    env.insert(mode.env.begin(), mode.env.end());
    const std::string report_name = fs::path(directory.path()).filename().string() + ".xml";
    env["XML_OUTPUT_FILE"] = report_name;
    testing::ProcessSpec spec = spec_for(hostile_fixture_exe, args, with_own_crash_handlers(env));
    if (!leak_check) {
        *spec.env["ASAN_OPTIONS"] += ":detect_leaks=0";
    }
    spec.working_directory = directory.path();
    spec.stdout_path = std::move(stdout_path);
    spec.time_limit = std::chrono::seconds(60);
    FixtureRun ran{testing::run_process(spec), directory.path() + "/" + report_name};
    EXPECT_FALSE(ran.result.timed_out) << filter << " " << mode.name;
    return ran;
}

// The report's testcases without their text, which holds thread names and one-time notes that
// differ between modes: the verdict is what must not be lost.
std::vector<Testcase> verdicts(const std::string& report) {
    expect_well_formed(report);
    std::vector<Testcase> found = testcases(report);
    for (Testcase& testcase : found) {
        testcase.text.clear();
    }
    return found;
}

// A harmful test, then the two that follow it in every group.
std::vector<Testcase> group_verdicts(const std::string& group, const std::string& harmful) {
    return {{group, harmful, "", "", ""},
            {group, "b_passes_after", "", "", ""},
            {group, "c_fails_after", "failure", "assertion failed: 2 + 2 == 5", ""}};
}

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

std::vector<std::string> sorted_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

const std::string failed_summary =
    "\ntest result: FAILED. 2 passed; 1 failed; 0 ignored; 0 measured; 17 filtered out\n\n";

// A test that moves to "/" moves none of the run's files: the JUnit report, the log, the shard
// status file and the premature-exit file (removed at the end) are where the run started.
TEST(HostileInProcess, RelativePathsStayInTheDirectoryTheRunStartedIn) {
    for (const Mode& mode : modes) {
        const ScratchDirectory directory;
        const std::string stem = fs::path(directory.path()).filename().string();
        const FixtureRun ran = run_in(directory, mode, "directory::",
                                      {{"TEST_SHARD_STATUS_FILE", stem + ".status"},
                                       {"TEST_PREMATURE_EXIT_FILE", stem + ".premature"}},
                                      {"--logfile", stem + ".log"});
        EXPECT_EQ(ran.result.exit_code, 101) << mode.name << ran.result.err;
        EXPECT_EQ(ran.result.err, "") << mode.name;
        EXPECT_EQ(count_of(ran.result.out, failed_summary), 1u) << mode.name << ran.result.out;
        EXPECT_EQ(directory.entries(),
                  (std::vector<std::string>{stem + ".log", stem + ".status", stem + ".xml"}))
            << mode.name;
        for (const std::string suffix : {".xml", ".log", ".status", ".premature"}) {
            EXPECT_FALSE(fs::exists("/" + stem + suffix)) << mode.name << " " << suffix;
        }
        EXPECT_EQ(verdicts(ran.report), group_verdicts("directory", "a_moves_to_root"))
            << mode.name;
        EXPECT_EQ(sorted_lines(read_file(directory.path() + "/" + stem + ".log")),
                  (std::vector<std::string>{"failed directory::c_fails_after",
                                            "ok directory::a_moves_to_root",
                                            "ok directory::b_passes_after"}))
            << mode.name;
    }
}

// Whatever a test does to standard output, standard error or the descriptors, the JUnit report
// holds every selected test with its verdict. When standard output fails, the run goes on for
// the report and ends with the I/O error; what standard output got before is the usual report.
TEST(HostileInProcess, JunitReportHoldsEveryTestWhateverATestDoesToItsProcess) {
    const std::string ebadf =
        "error: io error when listing tests: Bad file descriptor (os error 9, EBADF)\n";
    const std::string enospc =
        "error: io error when listing tests: No space left on device (os error 28, ENOSPC)\n";
    struct Case {
        std::string group;
        std::string harmful;
        std::optional<std::string> stdout_path;
        // In-process: standard error, and whether standard output stops after the harm (the
        // serial run's start line of the harmful test is then its last).
        std::string err;
        bool output_cut;
        bool limits_descriptors = false;
    };
    const std::vector<Case> cases = {
        {"stdout_closed", "a_closes_descriptor_1", std::nullopt, ebadf, true},
        {"streams_redirected", "a_sends_1_and_2_to_dev_null", std::nullopt, "", true},
        {"descriptors_limited", "a_lowers_the_limit_to_3", std::nullopt, "", false, true},
        // Standard output full from the start: nothing of the console report arrives.
        {"directory", "a_moves_to_root", "/dev/full", enospc, false},
    };
    for (const Case& c : cases) {
        if (c.limits_descriptors && !descriptor_limit_runs) {
            continue;
        }
        for (const Mode& mode : modes) {
            const std::string where = c.group + " " + mode.name;
            const ScratchDirectory directory;
            const FixtureRun ran = run_in(directory, mode, c.group + "::", {}, {}, c.stdout_path);
            const testing::ProcessResult& result = ran.result;
            EXPECT_EQ(result.exit_code, 101) << where << result.err;
            EXPECT_EQ(verdicts(ran.report), group_verdicts(c.group, c.harmful)) << where;
            EXPECT_EQ(directory.entries().size(), 1u) << where;
            if (c.stdout_path) {
                EXPECT_EQ(result.err, c.err) << where;
                continue;
            }
            if (!mode.in_process) {
                // The harm is done to a worker: the supervisor's report is whole.
                EXPECT_EQ(count_of(result.out, failed_summary), 1u) << where << result.out;
                continue;
            }
            EXPECT_EQ(result.err, c.err) << where;
            if (!c.output_cut) {
                EXPECT_EQ(count_of(result.out, failed_summary), 1u) << where << result.out;
            } else if (mode.name == "serial") {
                EXPECT_EQ(result.out,
                          "\nrunning 3 tests\ntest " + c.group + "::" + c.harmful + " ... ")
                    << where;
            } else {
                EXPECT_TRUE(result.out.starts_with("\nrunning 3 tests\n")) << where << result.out;
                EXPECT_EQ(count_of(result.out, "test result:"), 0u) << where << result.out;
            }
        }
    }
}

// A test that ends the process after using up or closing the descriptors: the crash handler and
// the exit handler still write the report, through the descriptor opened before the run or by
// opening the file again. In an isolated run the worker's end fails the test, as any crash does.
TEST(HostileInProcess, JunitReportOfAProcessEndedAfterTheHarm) {
    struct Case {
        std::string group;
        std::string ending;
        int signal;  // how the in-process run ends: by a signal, or with status 101
        std::string cause;
        bool limits_descriptors;
    };
    const std::vector<Case> cases = {
        {"ends_without_descriptors", "b_lowers_the_limit_and_aborts", SIGABRT, "SIGABRT (abort)",
         true},
        {"ends_after_closing_all", "b_closes_every_descriptor_and_exits", 0,
         "called exit with status 0", false},
    };
    for (const Case& c : cases) {
        if (c.limits_descriptors && !descriptor_limit_runs) {
            continue;
        }
        for (const Mode& mode : modes) {
            const std::string where = c.group + " " + mode.name;
            const ScratchDirectory directory;
            const FixtureRun ran = run_in(directory, mode, c.group + "::");
            const int signal = mode.in_process ? c.signal : 0;
            EXPECT_EQ(ran.result.signal, signal) << where << ran.result.err;
            if (signal == 0) {
                EXPECT_EQ(ran.result.exit_code, 101) << where << ran.result.err;
            }
            EXPECT_EQ(directory.entries().size(), 1u) << where;
            std::vector<Testcase> found = verdicts(ran.report);
            const Testcase passed{c.group, "a_passes_first", "", "", ""};
            if (!mode.in_process) {
                for (Testcase& testcase : found) {
                    testcase.message.clear();
                }
                EXPECT_EQ(found,
                          (std::vector<Testcase>{passed, {c.group, c.ending, "failure", "", ""}}))
                    << where;
                continue;
            }
            const Testcase ended{c.group, c.ending, "error", c.cause, ""};
            if (mode.name == "serial") {
                EXPECT_EQ(found, (std::vector<Testcase>{passed, ended})) << where;
            } else {
                // The passing test may not have finished when the process ended.
                EXPECT_NE(std::find(found.begin(), found.end(), ended), found.end()) << where;
            }
        }
    }
}

// A child that a test forks ends where it comes back into the harness, with one line that names
// the test, and never goes on to the next test or writes a report; one that crashes or exits
// ends as it would without the harness. Each parent test passes only if its child ended so.
TEST(HostileInProcess, AForkedChildEndsInTheTestAndNeverReports) {
    const std::string returned =
        "a process forked by test 'forks::child_returns' returned from it and ends with status 0";
    const std::string failed =
        "a process forked by test 'forks::child_fails_a_check' failed in it and ends with status "
        "101: assertion failed: 2 + 2 == 5";
    const std::string summary =
        "\ntest result: ok. 4 passed; 0 failed; 0 ignored; 0 measured; 16 filtered out\n\n";
    for (const Mode& mode : modes) {
        const ScratchDirectory directory;
        // LSan, which exit() runs in the child forked from a threaded process, would count what
        // the threads it did not inherit hold as leaked.
        const FixtureRun ran = run_in(directory, mode, "forks::", {}, {}, std::nullopt, false);
        const testing::ProcessResult& result = ran.result;
        EXPECT_EQ(result.exit_code, 0) << mode.name << result.out << result.err;
        EXPECT_EQ(sorted_lines(result.err), (std::vector<std::string>{failed, returned}))
            << mode.name;
        EXPECT_EQ(count_of(result.out, "running 4 tests"), 1u) << mode.name << result.out;
        EXPECT_EQ(count_of(result.out, "test result:"), 1u) << mode.name << result.out;
        EXPECT_EQ(count_of(result.out, summary), 1u) << mode.name << result.out;
        if (mode.name == "serial") {
            EXPECT_EQ(result.out,
                      "\nrunning 4 tests\ntest forks::child_aborts ... ok\n"
                      "test forks::child_calls_exit ... ok\ntest forks::child_fails_a_check ... "
                      "ok\ntest forks::child_returns ... ok\n" +
                          summary);
            EXPECT_EQ(result.err, failed + "\n" + returned + "\n");
        }
        EXPECT_EQ(verdicts(ran.report), (std::vector<Testcase>{
                                            {"forks", "child_aborts", "", "", ""},
                                            {"forks", "child_calls_exit", "", "", ""},
                                            {"forks", "child_fails_a_check", "", "", ""},
                                            {"forks", "child_returns", "", "", ""},
                                        }))
            << mode.name;
        EXPECT_EQ(directory.entries().size(), 1u) << mode.name;
    }
}

}  // namespace
}  // namespace flatland::e2e
