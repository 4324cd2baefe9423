// FLATLAND_TEST_ISOLATION=process: every misbehaviour costs the one test that misbehaved, the
// report tells each test's end as a CI server and a reader need it, the time limit kills a test
// with the processes it started, and nothing is left running after the run, wherever a test's
// processes moved. Bytes that a test writes to its worker's socket fail that test and no other.
// For tests that behave, the report is the in-process run's, byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "executables.hpp"
#include "junit_reader.hpp"
#include "marked_processes.hpp"
#include "support/lines.hpp"
#include "support/read_file.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

const std::string isolation_fixture_exe = FLATLAND_ISOLATION_FIXTURE_EXE;
const std::string escape_fixture_exe = FLATLAND_ESCAPE_FIXTURE_EXE;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ProcessIsolation, EveryMisbehaviourCostsOnlyItsOwnTest) {
    for (const std::string threads : {"1", "2"}) {
        const std::string where = "with " + threads + " test threads";
        const testing::ScratchDirectory scratch;
        const std::string report = scratch.path() + "/report.xml";
        const ProcessMarker marker;
        const auto started = std::chrono::steady_clock::now();
        const auto result =
            run(isolation_fixture_exe, {"--test-threads", threads},
                with_own_crash_handlers({{"FLATLAND_TEST_TIMEOUT", "2"},
                                         {"FLATLAND_TEST_RETRIES", "1"},
                                         {"XML_OUTPUT_FILE", report},
                                         {"FLATLAND_FIXTURE_FLAKY_FILE", scratch.path() + "/flaky"},
                                         {marker.name, marker.value}}));
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        EXPECT_EQ(result.exit_code, 101) << where;
        EXPECT_EQ(result.err, "") << where;
        // Two tests run into the limit twice; nothing waits for the hour-long child.
        EXPECT_LT(seconds, 60) << where;
        EXPECT_EQ(processes_marked(marker), std::vector<std::string>{}) << where;

        const std::string out = mask_locations(result.out);
        // The thread that crashed: the worker's main thread in a serial run, else the test's.
        const auto on = [&](const std::string& test) {
            return threads == "1" ? std::string("main") : "misbehaving::" + test;
        };
        for (const std::string& part : std::vector<std::string>{
                 "test misbehaving::aborts ... FAILED (2 attempts)\n",
                 "test misbehaving::child_process_hangs ... FAILED (2 attempts)\n",
                 "test misbehaving::death_check_fails ... FAILED (2 attempts)\n",
                 "test misbehaving::death_check_passes ... ok\n",
                 "test misbehaving::dereferences_null ... FAILED (2 attempts)\n",
                 "test misbehaving::exits_0 ... FAILED (2 attempts)\n",
                 "test misbehaving::exits_3 ... FAILED (2 attempts)\n",
                 "test misbehaving::fails ... FAILED (2 attempts)\n",
                 "test misbehaving::flaky ... ok (passed on attempt 2)\n",
                 "test misbehaving::loops_forever ... FAILED (2 attempts)\n",
                 "test misbehaving::passes ... ok\n",
                 // Each crash: the test's output, the cause, and the backtrace named.
                 "attempt 2 of 2:\ngoing down\nthread '" + on("dereferences_null") +
                     "' received SIGSEGV (invalid memory access: address not mapped) accessing "
                     "address 0x0 while running test 'misbehaving::dereferences_null'\n"
                     "stack backtrace:\n   0: misbehaving::flatland_test_dereferences_null()\n",
                 "attempt 2 of 2:\ngoing down\nthread '" + on("aborts") +
                     "' received SIGABRT (abort) while running test 'misbehaving::aborts'\n",
                 "attempt 2 of 2:\nleaving\nthread '" + on("exits_0") +
                     "' called exit with status 0 while running test 'misbehaving::exits_0'\n",
                 "attempt 2 of 2:\nleaving\nthread '" + on("exits_3") +
                     "' called exit with status 3 while running test 'misbehaving::exits_3'\n",
                 "attempt 2 of 2:\ntest 'misbehaving::loops_forever' killed after 2 seconds "
                 "(FLATLAND_TEST_TIMEOUT), with the processes it started\n",
                 "attempt 2 of 2:\ntest 'misbehaving::child_process_hangs' killed after 2 "
                 "seconds (FLATLAND_TEST_TIMEOUT), with the processes it started\n",
                 "the statement did not die: the child process ended with status 0",
                 "\ntest result: FAILED. 3 passed; 8 failed; 0 ignored; 0 measured; 0 filtered "
                 "out\n\n"}) {
            EXPECT_TRUE(contains(out, part)) << where << ": " << part << "\n" << out;
        }
        // Tests that behave run in workers as they would in-process: output shown only on
        // failure, the one-time note once for the run.
        EXPECT_FALSE(contains(out, "all is well")) << where;
        EXPECT_EQ(out.find("note: run with `FLATLAND_BACKTRACE=1`"),
                  out.rfind("note: run with `FLATLAND_BACKTRACE=1`"))
            << where;

        expect_well_formed(report);
        const auto value = [&](const std::string& expression) {
            return xpath(report, "string(" + expression + ")");
        };
        const auto count = [&](const std::string& expression) {
            return xpath(report, "count(" + expression + ")");
        };
        EXPECT_EQ(value("/testsuites/@tests"), "11") << where;
        EXPECT_EQ(value("/testsuites/@failures"), "8") << where;
        EXPECT_EQ(count("//testcase[@name='flaky']/flakyFailure"), "1") << where;
        EXPECT_EQ(count("//testcase[@name='exits_3']/rerunFailure"), "1") << where;
        EXPECT_EQ(value("//testcase[@name='loops_forever']/failure/@message"),
                  "killed after 2 seconds")
            << where;
        EXPECT_EQ(value("//testcase[@name='dereferences_null']/failure/@message"),
                  "SIGSEGV (invalid memory access: address not mapped)")
            << where;
        EXPECT_EQ(value("//testcase[@name='exits_0']/failure/@message"),
                  "called exit with status 0")
            << where;
    }
}

// The tests that neither crash nor hang, in every format and output option: the isolated run's
// report is the in-process run's, and so is the log file.
TEST(ProcessIsolation, ReportsTheSameAsTheInProcessRun) {
    const std::vector<std::string> behaving = {"::passes", "::fails", "flaky", "death_check"};
    const std::vector<std::vector<std::string>> option_sets = {
        {},
        {"--format", "terse"},
        {"-Z", "unstable-options", "--format", "json"},
        {"--nocapture"},
        {"--show-output"},
        {"-q", "--show-output", "--nocapture"},
    };
    for (const std::string threads : {"1", "2"}) {
        for (const auto& options : option_sets) {
            std::string where = "with " + threads + " test threads and";
            std::vector<std::string> arguments = behaving;
            for (const std::string& option : options) {
                arguments.push_back(option);
                where += " " + option;
            }
            arguments.insert(arguments.end(), {"--test-threads", threads});
            const testing::ScratchDirectory scratch;
            // Each mode also writes its JUnit file, and leaves no process behind (death
            // checks start children).
            const auto run_in = [&](const std::string& isolation) {
                const std::string files = scratch.path() + "/" + isolation;
                std::vector<std::string> with_log = arguments;
                with_log.insert(with_log.end(), {"--logfile", files + ".log"});
                const ProcessMarker marker;
                auto result = run(isolation_fixture_exe, with_log,
                                  {{"FLATLAND_TEST_ISOLATION", isolation},
                                   {"FLATLAND_TEST_RETRIES", "1"},
                                   {"XML_OUTPUT_FILE", files + ".xml"},
                                   {"FLATLAND_FIXTURE_FLAKY_FILE", files + ".flaky"},
                                   {marker.name, marker.value}});
                result.out = mask_locations(result.out);
                EXPECT_EQ(processes_marked(marker), std::vector<std::string>{}) << where;
                expect_well_formed(files + ".xml");
                EXPECT_EQ(xpath(files + ".xml", "string(/testsuites/@tests)"), "5") << where;
                EXPECT_EQ(xpath(files + ".xml", "string(/testsuites/@failures)"), "2") << where;
                EXPECT_EQ(xpath(files + ".xml", "count(//testcase[@name='flaky']/flakyFailure)"),
                          "1")
                    << where;
                return std::pair{result, testing::read_file(files + ".log")};
            };
            const auto [in_process, in_process_log] = run_in("thread");
            const auto [isolated, isolated_log] = run_in("process");
            EXPECT_EQ(isolated.exit_code, in_process.exit_code) << where;
            if (threads == "1") {
                EXPECT_EQ(isolated.out, in_process.out) << where;
                EXPECT_EQ(isolated.err, in_process.err) << where;
                EXPECT_EQ(isolated_log, in_process_log) << where;
            } else {
                // Tests finish in either order, progress marks and uncaptured output land
                // wherever they happen to, and the one-time note goes with the first failure:
                // workers that fail at once may each show it before they hear of the other's.
                // The same bytes otherwise, in any order.
                const std::string note = "note: run with `FLATLAND_BACKTRACE=1`";
                auto sorted = [&](const std::string& text) {
                    auto lines = testing::lines_of(text);
                    std::erase_if(lines,
                                  [&](const std::string& line) { return line.starts_with(note); });
                    std::sort(lines.begin(), lines.end());
                    return lines;
                };
                auto bytes = [&](const std::string& text) {
                    std::string all;
                    for (const std::string& line : sorted(text)) {
                        all += line;
                    }
                    std::sort(all.begin(), all.end());
                    return all;
                };
                EXPECT_EQ(bytes(isolated.out), bytes(in_process.out)) << where;
                EXPECT_EQ(sorted(isolated.err), sorted(in_process.err)) << where;
                EXPECT_EQ(sorted(isolated_log), sorted(in_process_log)) << where;
                EXPECT_EQ(contains(isolated.out + isolated.err, note),
                          contains(in_process.out + in_process.err, note))
                    << where;
            }
        }
    }
}

TEST(ProcessIsolation, InvalidSettingsAreErrors) {
    struct Case {
        Env env;
        std::string error;
    };
    for (const Case& bad : std::vector<Case>{
             {{{"FLATLAND_TEST_ISOLATION", "fork"}},
              "error: FLATLAND_TEST_ISOLATION is `fork`, should be thread or process\n"},
             {{{"FLATLAND_TEST_TIMEOUT", "0"}},
              "error: FLATLAND_TEST_TIMEOUT is `0`, should be a positive number of seconds\n"},
             {{{"FLATLAND_TEST_TIMEOUT", "-1"}},
              "error: FLATLAND_TEST_TIMEOUT is `-1`, should be a positive number of seconds\n"},
             {{{"FLATLAND_TEST_TIMEOUT", "1s"}},
              "error: FLATLAND_TEST_TIMEOUT is `1s`, should be a positive number of seconds\n"},
         }) {
        const auto result = run(isolation_fixture_exe, {"::passes"}, bad.env);
        EXPECT_EQ(result.err, bad.error);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.exit_code, 101);
    }
    // A fraction is a limit, and a limit isolates by itself: the endless loop is killed.
    const auto limited =
        run(isolation_fixture_exe, {"loops_forever"}, {{"FLATLAND_TEST_TIMEOUT", "0.5"}});
    EXPECT_TRUE(contains(limited.out,
                         "test 'misbehaving::loops_forever' killed after 0.5 "
                         "seconds (FLATLAND_TEST_TIMEOUT), with the processes it "
                         "started\n"))
        << limited.out;
    EXPECT_EQ(limited.exit_code, 101);
}

// Listing starts no worker: it reads the same with or without isolation.
TEST(ProcessIsolation, ListingRunsNothing) {
    const auto isolated =
        run(isolation_fixture_exe, {"--list"},
            {{"FLATLAND_TEST_ISOLATION", "process"}, {"FLATLAND_TEST_TIMEOUT", "1"}});
    const auto in_process = run(isolation_fixture_exe, {"--list"});
    EXPECT_EQ(isolated.out, in_process.out);
    EXPECT_EQ(isolated.exit_code, 0);
}

// A run of the escape fixture's `tests` (and only those), bounded in time, and what it left.
struct EscapeRun {
    testing::ProcessResult result;
    std::string out;                   // locations masked
    std::vector<std::string> daemons;  // the pids of the processes its tests started
    std::vector<std::string> left;     // processes of the run still there after it
    std::string report;                // the JUnit file
    std::string where;
};

EscapeRun run_escapes(const testing::ScratchDirectory& scratch, std::vector<std::string> tests,
                      const std::string& threads, Env env) {
    EscapeRun run;
    run.where = "with " + threads + " test threads";
    for (const auto& [name, value] : env) {
        run.where += ", " + name + "=" + value.value_or("");
    }
    run.report = scratch.path() + "/report.xml";
    const std::string daemons = scratch.path() + "/daemons";
    const ProcessMarker marker;
    env.insert({{"XML_OUTPUT_FILE", run.report},
                {"FLATLAND_FIXTURE_DAEMON_FILE", daemons},
                {marker.name, marker.value}});
    tests.insert(tests.end(), {"--exact", "--test-threads", threads});
    testing::ProcessSpec spec = spec_for(escape_fixture_exe, tests, with_own_crash_handlers(env));
    // Far above what any case takes; a run that hangs fails here instead of hanging CI.
    spec.time_limit = std::chrono::seconds(60);
    run.result = testing::run_process(spec);
    run.out = mask_locations(run.result.out);
    run.left = processes_marked(marker);
    // Nothing of a failed case stays to disturb the machine.
    kill_marked(marker);
    run.daemons = testing::lines_of(testing::read_file(daemons));
    return run;
}

std::string junit_value(const EscapeRun& run, const std::string& expression) {
    return xpath(run.report, "string(" + expression + ")");
}

// A worker that moves itself into the supervisor's process group, or closes its socket, and
// hangs, is killed at the limit by its own pid, with the daemon its test started in a session
// of its own; the run goes on and ends with its report.
TEST(ProcessIsolation, TheTimeLimitReachesAWorkerWhereverItMoved) {
    struct Case {
        std::string test;
        std::size_t daemons;
    };
    for (const Case& hanging : std::vector<Case>{{"escaping::escapes_its_group_and_hangs", 1},
                                                 {"escaping::closes_the_channel_and_hangs", 0}}) {
        for (const std::string threads : {"1", "2"}) {
            const testing::ScratchDirectory scratch;
            const EscapeRun run = run_escapes(
                scratch, {hanging.test, "escaping::passes"}, threads,
                {{"FLATLAND_TEST_ISOLATION", "process"}, {"FLATLAND_TEST_TIMEOUT", "1"}});
            const std::string where = hanging.test + " " + run.where;
            ASSERT_FALSE(run.result.timed_out) << where << "\n" << run.out;
            EXPECT_EQ(run.result.exit_code, 101) << where;
            EXPECT_EQ(run.result.err, "") << where;
            for (const std::string& part : {
                     "test " + hanging.test + " ... FAILED\n",
                     std::string("test escaping::passes ... ok\n"),
                     "---- " + hanging.test + " stdout ----\ntest '" + hanging.test +
                         "' killed after 1 second (FLATLAND_TEST_TIMEOUT), with the processes it "
                         "started\n",
                     std::string("test result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured;"),
                 }) {
                EXPECT_TRUE(contains(run.out, part)) << where << ": " << part << "\n" << run.out;
            }
            expect_well_formed(run.report);
            EXPECT_EQ(junit_value(run, "/testsuites/@tests"), "2") << where;
            EXPECT_EQ(junit_value(run, "/testsuites/@failures"), "1") << where;
            const std::string name = hanging.test.substr(hanging.test.find("::") + 2);
            EXPECT_EQ(junit_value(run, "//testcase[@name='" + name + "']/failure/@message"),
                      "killed after 1 second")
                << where;
            EXPECT_EQ(run.daemons.size(), hanging.daemons) << where;
            EXPECT_EQ(run.left, std::vector<std::string>{}) << where;
        }
    }
}

// Processes in sessions of their own, orphaned on purpose, die with the worker that ran their
// test: one that aborts, one that leaves by _exit(), and one that passes (its worker ends with
// the run).
TEST(ProcessIsolation, NothingATestStartsOutlivesItsWorker) {
    for (const std::string threads : {"1", "2"}) {
        const testing::ScratchDirectory scratch;
        const EscapeRun run = run_escapes(
            scratch,
            {"escaping::leaves_a_daemon_and_aborts", "escaping::leaves_a_daemon_and_exits",
             "escaping::leaves_a_daemon_and_passes", "escaping::passes"},
            threads, {{"FLATLAND_TEST_ISOLATION", "process"}});
        ASSERT_FALSE(run.result.timed_out) << run.where << "\n" << run.out;
        EXPECT_EQ(run.result.exit_code, 101) << run.where;
        EXPECT_EQ(run.result.err, "") << run.where;
        for (const std::string& part : std::vector<std::string>{
                 "test escaping::leaves_a_daemon_and_aborts ... FAILED\n",
                 "test escaping::leaves_a_daemon_and_exits ... FAILED\n",
                 "test escaping::leaves_a_daemon_and_passes ... ok\n",
                 "test escaping::passes ... ok\n",
                 "---- escaping::leaves_a_daemon_and_exits stdout ----\nthe test's process ended "
                 "with status 3\n",
                 "test result: FAILED. 2 passed; 2 failed; 0 ignored; 0 measured;",
             }) {
            EXPECT_TRUE(contains(run.out, part)) << run.where << ": " << part << "\n" << run.out;
        }
        expect_well_formed(run.report);
        EXPECT_EQ(junit_value(run, "/testsuites/@tests"), "4") << run.where;
        EXPECT_EQ(junit_value(run, "/testsuites/@failures"), "2") << run.where;
        EXPECT_EQ(
            junit_value(run, "//testcase[@name='leaves_a_daemon_and_aborts']/failure/@message"),
            "SIGABRT (abort)")
            << run.where;
        // Each started: the empty list below is not for want of processes.
        EXPECT_EQ(run.daemons.size(), 3u) << run.where;
        EXPECT_EQ(run.left, std::vector<std::string>{}) << run.where;
    }
}

// A test that writes to its worker's socket fails with a cause that says so, however well it
// forges a frame, and however much junk it writes with no time limit set, even without end; its
// own failure is not charged to the next test, which runs in a new worker.
TEST(ProcessIsolation, BytesOnTheWorkersSocketFailOnlyTheTestThatWroteThem) {
    const std::string cause =
        "the worker's channel was corrupted: bytes without the worker's token";
    const std::string fails_message =
        "assertion failed: `(left == right)`\n  left: `2`,\n right: `3`";
    for (const std::string writer : {"channel_forges_a_pass", "channel_flooded_with_junk",
                                     "channel_flooded_for_ever", "channel_junk_then_failure"}) {
        for (const std::string threads : {"1", "2"}) {
            const testing::ScratchDirectory scratch;
            const EscapeRun run =
                run_escapes(scratch, {"escaping::" + writer, "escaping::fails", "escaping::passes"},
                            threads, {{"FLATLAND_TEST_ISOLATION", "process"}});
            const std::string where = writer + " " + run.where;
            ASSERT_FALSE(run.result.timed_out) << where << "\n" << run.out;
            EXPECT_EQ(run.result.exit_code, 101) << where;
            EXPECT_EQ(run.result.err, "") << where;
            for (const std::string& part : std::vector<std::string>{
                     "test escaping::" + writer + " ... FAILED\n",
                     "test escaping::fails ... FAILED\n",
                     "test escaping::passes ... ok\n",
                     "---- escaping::" + writer + " stdout ----\n" + cause + "\n\n",
                     "test result: FAILED. 1 passed; 2 failed; 0 ignored; 0 measured;",
                     // The next test's failure is its own.
                     std::string("---- escaping::fails stdout ----\nthread '") +
                         (threads == "1" ? "main" : "escaping::fails") + "' panicked at '" +
                         fails_message + "', tests/fixture/isolation/escaping_tests.cpp:L:C\n",
                 }) {
                EXPECT_TRUE(contains(run.out, part)) << where << ": " << part << "\n" << run.out;
            }
            // The writer's own failure (left 4, right 5) is nowhere: not its, not the next
            // test's.
            EXPECT_FALSE(contains(run.out, "left: `4`")) << where << "\n" << run.out;
            expect_well_formed(run.report);
            EXPECT_EQ(junit_value(run, "/testsuites/@tests"), "3") << where;
            EXPECT_EQ(junit_value(run, "/testsuites/@failures"), "2") << where;
            EXPECT_EQ(junit_value(run, "//testcase[@name='" + writer + "']/failure/@message"),
                      cause)
                << where;
            EXPECT_EQ(junit_value(run, "//testcase[@name='fails']/failure/@message"), fails_message)
                << where;
            EXPECT_EQ(junit_value(run, "count(//testcase[@name='passes']/failure)"), "0") << where;
            EXPECT_EQ(run.left, std::vector<std::string>{}) << where;
        }
    }
}

}  // namespace
}  // namespace flatland::e2e
