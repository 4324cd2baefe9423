// The log file: created or truncated when opened, one line per result or listed test, and
// operating-system errors as IoError.

#include "report/log_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "io_error.hpp"
#include "report_fixtures.hpp"
#include "support/read_file.hpp"

namespace flatland::harness::detail::testing {
namespace {

using flatland::testing::read_file;

// The prefix keeps these files apart from those of other tests in the shared temporary directory.
// The name may itself contain directories, which the open-failure test uses.
std::string temp_path(const std::string& name) {
    return ::testing::TempDir() + "log_file_test_" + name;
}

TEST(LogFile, WritesOneLinePerResult) {
    using std::chrono::microseconds;
    const std::string path = temp_path("results.log");
    {
        LogFile log(path);
        // Captured output is passed in on purpose: the expected line is just "ok a::ok".
        log.on_test_result(finished(unit_test("a::ok"), TestOutcome::Ok, "output is not logged"),
                           RunTally{});
        log.on_test_result(finished(unit_test("a::failed"), TestOutcome::Failed), RunTally{});
        // The message lands between the result word and the test name, giving "failed: test did
        // not panic a::message".
        log.on_test_result(failed_with_message(unit_test("a::message"), "test did not panic"),
                           RunTally{});
        log.on_test_result(finished(unit_test("a::ignored"), TestOutcome::Ignored), RunTally{});
        log.on_test_result(finished(unit_test("a::allowed"), TestOutcome::AllowedFailure),
                           RunTally{});
        // 4200 microseconds are 0.0042 s, printed with three decimals as <0.004s>.
        log.on_test_result(
            finished(unit_test("a::late"), TestOutcome::TimeLimitExceeded, "", microseconds(4200)),
            RunTally{});
        // The figures are median, minimum, maximum and throughput. The deviation is maximum minus
        // minimum, here 1000 - 0, printed as (+/- 1,000).
        log.on_test_result(bench_result(benchmark("a::bench"), BenchFigures{1e6, 0, 1000, 42}),
                           RunTally{});
        // A duration of zero is still a duration and prints <0.000s>; the results above without
        // one print no time at all.
        log.on_test_result(finished(unit_test("a::timed"), TestOutcome::Ok, "", microseconds(0)),
                           RunTally{});
    }
    EXPECT_EQ(read_file(path),
              "ok a::ok\n"
              "failed a::failed\n"
              "failed: test did not panic a::message\n"
              "ignored a::ignored\n"
              "failed (allowed) a::allowed\n"
              "failed (time limit exceeded) a::late <0.004s>\n"
              "  1,000,000 ns/iter (+/- 1,000) = 42 MB/s a::bench\n"
              "ok a::timed <0.000s>\n");
}

TEST(LogFile, TruncatesAnExistingFileAndListsEntries) {
    const std::string path = temp_path("listing.log");
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // LogFile opens the same path.
    std::ofstream(path) << "left over from an earlier run\n";
    {
        LogFile log(path);
        // Reading while the log is open and nothing has been written shows that opening alone
        // empties the file.
        EXPECT_EQ(read_file(path), "");
        log.write_listed(unit_test("t::one"));
        log.write_listed(benchmark("b::two"));
    }
    EXPECT_EQ(read_file(path), "test t::one\nbenchmark b::two\n");
}

TEST(LogFile, OperatingSystemErrorsAreIoErrors) {
    try {
        // The parent directory does not exist, so the constructor itself has to throw. If it
        // returns, FAIL reports that instead of letting the test pass unnoticed.
        LogFile log(temp_path("no/such/directory/file.log"));
        FAIL() << "opening should fail";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.diagnostic(), "No such file or directory (os error 2, ENOENT)");
    }
    // On Linux /dev/full opens normally and refuses writes for lack of space. The throw is
    // expected from write_listed itself, so the line has to reach the system before that call
    // returns, not wait in a buffer.
    LogFile full("/dev/full");
    EXPECT_THROW(full.write_listed(unit_test("t")), IoError);
}

}  // namespace
}  // namespace flatland::harness::detail::testing
