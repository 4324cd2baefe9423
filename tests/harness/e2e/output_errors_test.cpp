// The log file, and what happens when the report, the listing or the log cannot be written.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "executables.hpp"
#include "support/read_file.hpp"

namespace flatland::e2e {
namespace {

using flatland::testing::read_file;

// Runs the programs with --logfile, or with a standard output that cannot be written, and checks
// the log's content, the error line and the exit status. This guard supplies the log for the cases
// that can write one: it creates a uniquely named file, fills it with stale text and unlinks it on
// destruction, so it must outlive both the run and the reading of the log. It cannot be copied,
// because two copies would unlink the same path.
class TemporaryLog {
  public:
    TemporaryLog() {
        char pattern[] = "/tmp/flatland-e2e-log-XXXXXX";
        // mkstemp replaces the X characters in place, so the pattern has to be a writable array.
        // It also opens the file it creates; only the name is needed, so the descriptor is closed
        // at once.
        const int descriptor = mkstemp(pattern);
        EXPECT_GE(descriptor, 0);
        close(descriptor);
        path_ = pattern;
        // Existing content must be truncated away.
        std::ofstream(path_) << "stale content\n";
    }
    ~TemporaryLog() { unlink(path_.c_str()); }
    TemporaryLog(const TemporaryLog&) = delete;
    TemporaryLog& operator=(const TemporaryLog&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

const std::string six_ok_lines =
    "ok collections::sparse_grid_2d::tests::test_basic_setting_removing\n"
    "ok collections::sparse_grid_2d::tests::test_setting_at_chunk_borders\n"
    "ok collections::sparse_grid_2d::tests::test_setting_getting_around_zero\n"
    "ok color::color_type::tests::test_from_hex\n"
    "ok glmh::angle::tests::angle_to_dir\n"
    "ok glmh::angle::tests::dir_to_angle\n";

TEST(LogFile, HoldsOneLinePerResultOrListedTest) {
    struct Case {
        std::string program;
        std::vector<std::string> args;
        std::string log;
        int exit_code;
    };
    const std::vector<Case> cases = {
        {tests_exe, {"--test-threads", "1"}, six_ok_lines, 0},
        {tests_exe,
         {"--list", "-q"},
         [] {
             std::string text = six_ok_lines;
             // Turns the lines of a run into those of a listing. After a replacement the search
             // resumes at the end of that line, so only the leading `ok ` changes: `ok
             // glmh::angle::tests::angle_to_dir` becomes `test glmh::angle::tests::angle_to_dir`.
             for (std::size_t at = 0; (at = text.find("ok ", at)) != std::string::npos;) {
                 text.replace(at, 3, "test ");
                 at = text.find('\n', at);
             }
             return text;
         }(),
         0},
        {fixture_exe,
         {"--test-threads", "1", "expect::"},
         "ok expect::any_fails\n"
         "failed: test did not panic as expected expect::any_returns\n"
         "ok expect::message_matches\n"
         "failed: panic did not contain expected string\n"
         "      panic message: `\"assertion failed: index < size\"`,\n"
         " expected substring: `\"out of \\\"range\\\"\"` expect::message_mismatch\n",
         101},
    };
    for (const auto& row : cases) {
        const TemporaryLog log;
        auto args = row.args;
        args.insert(args.begin(), {"--logfile", log.path()});
        const auto result = run(row.program, args);
        const std::string where = ::testing::PrintToString(args);
        EXPECT_EQ(result.exit_code, row.exit_code) << where << result.err;
        if (row.program == fixture_exe) {
            // The remaining entries of the selection follow; only the start is shown here.
            EXPECT_EQ(read_file(log.path()).substr(0, row.log.size()), row.log) << where;
        } else {
            EXPECT_EQ(read_file(log.path()), row.log) << where;
        }
    }
}

// An unusable log path fails alike for a run and for --list, before anything is printed. /dev/full
// can be opened but refuses writes with ENOSPC, so those cases check that a failed write is
// noticed and not lost. Their captured output is empty because standard output goes to the device.
TEST(OutputErrors, UnwritableLogOrStandardOutputEndsWithTheIoErrorLine) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> stdout_path;
        std::string err;
    };
    const std::string enoent =
        "error: io error when listing tests: No such file or directory (os error 2, ENOENT)\n";
    const std::string enospc =
        "error: io error when listing tests: No space left on device (os error 28, ENOSPC)\n";
    const std::vector<Case> cases = {
        {{"--logfile", "/nonexistent/dir/log"}, std::nullopt, enoent},
        {{"--logfile", "/nonexistent/dir/log", "--list"}, std::nullopt, enoent},
        {{"--test-threads", "1"}, "/dev/full", enospc},
        {{"--list"}, "/dev/full", enospc},
        {{"-q"}, "/dev/full", enospc},
    };
    for (const auto& row : cases) {
        auto spec = spec_for(tests_exe, row.args);
        spec.stdout_path = row.stdout_path;
        const auto result = testing::run_process(spec);
        const std::string where = ::testing::PrintToString(row.args);
        EXPECT_EQ(result.err, row.err) << where;
        EXPECT_EQ(result.out, "") << where;
        EXPECT_EQ(result.exit_code, 101) << where;
    }
}

}  // namespace
}  // namespace flatland::e2e
