// The JUnit report of a run: the whole document for a run of every outcome, the file written at
// once through a temporary file, and I/O errors.

#include "report/junit_report.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fake_channel.hpp"
#include "io_error.hpp"
#include "report/pretty_report.hpp"
#include "report/replaced_file.hpp"
#include "report/report_sink.hpp"
#include "report_fixtures.hpp"
#include "support/read_file.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::harness::detail::testing {
namespace {

using flatland::testing::read_file;
using flatland::testing::ScratchDirectory;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// One test of every outcome, as a run of the fixture's kinds would give them.
std::vector<FinishedTest> every_outcome() {
    // Built apart from the list because the failure text is set after `finished` returns. The text
    // becomes the message attribute, while the longer panic output becomes the element's content.
    FinishedTest failed = timed(
        finished(
            unit_test("fail::boolean"), TestOutcome::Failed,
            "thread 'fail::boolean' panicked at 'assertion failed: small > 2', here.cpp:3:5\n"),
        microseconds(300));
    failed.failure_text = "assertion failed: small > 2";
    // The order here is the order of the elements in every_outcome_testcases; a change to one list
    // needs the same change in the other.
    return {
        timed(finished(unit_test("pass::prints"), TestOutcome::Ok, "hello\n"), microseconds(1600)),
        failed,
        failed_with_message(unit_test("expect::any_returns"), "test did not panic as expected"),
        finished(unit_test("ignored::skipped"), TestOutcome::Ignored),
        finished(unit_test("allowed::failure"), TestOutcome::AllowedFailure, "it broke\n"),
        bench_result(benchmark("bench::sum"), BenchFigures{}),
        timed(finished(unit_test("slow"), TestOutcome::TimeLimitExceeded), milliseconds(120)),
    };
}

// Times are rounded to milliseconds: 1600 microseconds give 0.002 and 300 give 0.000. The output
// of pass::prints is absent because this text is for a report that does not show passing output.
// "slow" has no separator, so its classname is empty.
const std::string every_outcome_testcases =
    "    <testcase classname=\"pass\" name=\"prints\" time=\"0.002\"/>\n"
    "    <testcase classname=\"fail\" name=\"boolean\" time=\"0.000\">\n"
    "      <failure message=\"assertion failed: small &gt; 2\">thread 'fail::boolean' panicked "
    "at 'assertion failed: small &gt; 2', here.cpp:3:5\n</failure>\n"
    "    </testcase>\n"
    "    <testcase classname=\"expect\" name=\"any_returns\" time=\"0.000\">\n"
    "      <failure message=\"test did not panic as expected\"/>\n"
    "    </testcase>\n"
    "    <testcase classname=\"ignored\" name=\"skipped\" time=\"0.000\">\n"
    "      <skipped/>\n"
    "    </testcase>\n"
    "    <testcase classname=\"allowed\" name=\"failure\" time=\"0.000\">\n"
    "      <system-out>failed (allowed)\nit broke\n</system-out>\n"
    "    </testcase>\n"
    "    <testcase classname=\"bench\" name=\"sum\" time=\"0.000\"/>\n"
    "    <testcase classname=\"\" name=\"slow\" time=\"0.120\">\n"
    "      <failure message=\"time limit exceeded\"/>\n"
    "    </testcase>\n";

TEST(JunitReport, WritesTheDocumentOfARunOfEveryOutcome) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    const std::string path = directory + "/report.xml";
    // The last argument leaves out the output of passing tests. Creating the report already opens
    // its temporary file, which the next check relies on.
    JunitReport report(path, "flatland-fixture", false);
    // Nothing is written before the end but the empty temporary file, open from the start.
    EXPECT_EQ(scratch.entries(),
              std::vector<std::string>{"report.xml." + std::to_string(::getpid()) + ".tmp"});
    EXPECT_EQ(read_file(temporary_path_for(path)), "");
    // The tally passed along is empty, so the numbers in the document can come only from the
    // report's own counting.
    for (const FinishedTest& result : every_outcome()) {
        report.on_test_result(result, RunTally{});
    }
    EXPECT_EQ(report.counts().tests, 7u);
    EXPECT_EQ(report.testcases(), every_outcome_testcases);
    // 2500 milliseconds become time="2.500" on both the outer and the inner element, whatever the
    // single tests took.
    report.on_run_end(RunTally{}, milliseconds(2500));

    // The three failures are fail::boolean, expect::any_returns and slow; the one skipped test is
    // ignored::skipped. The allowed failure counts only as a test.
    EXPECT_EQ(read_file(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"7\" failures=\"3\" errors=\"0\" skipped=\"1\" time=\"2.500\">\n"
              "  <testsuite name=\"flatland-fixture\" tests=\"7\" failures=\"3\" errors=\"0\" "
              "skipped=\"1\" time=\"2.500\">\n" +
                  every_outcome_testcases +
                  "  </testsuite>\n"
                  "</testsuites>\n");
    // The temporary file took the report's name, so no second entry is left.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"report.xml"});
}

TEST(JunitReport, ShowOutputPutsPassingOutputInSystemOut) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    // The same kind of passing result as in the test above, but with output shown, so the element
    // gets a body instead of closing itself.
    JunitReport report(directory + "/r.xml", "s", true);
    report.on_test_result(finished(unit_test("a::b"), TestOutcome::Ok, "hello\n"), RunTally{});
    EXPECT_EQ(report.testcases(),
              "    <testcase classname=\"a\" name=\"b\" time=\"0.000\">\n"
              "      <system-out>hello\n</system-out>\n"
              "    </testcase>\n");
}

// With no results the head and tail still have to form a complete document, with zero counts and
// no elements between them.
TEST(JunitReport, AnEmptyRunIsAnEmptySuite) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    JunitReport report(directory + "/r.xml", "s", false);
    report.on_run_end(RunTally{}, {});
    EXPECT_EQ(read_file(directory + "/r.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"0\" failures=\"0\" errors=\"0\" skipped=\"0\" time=\"0.000\">\n"
              "  <testsuite name=\"s\" tests=\"0\" failures=\"0\" errors=\"0\" skipped=\"0\" "
              "time=\"0.000\">\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

// Another report's error stopped the run: the tests finished so far are written, once.
TEST(JunitReport, AfterAStoppedRunHoldsTheTestsFinishedSoFar) {
    const ScratchDirectory scratch;
    const std::string path = scratch.path() + "/r.xml";
    JunitReport report(path, "s", false);
    // Kept as a list so that a third result can still be reported after the document is written.
    const std::vector<FinishedTest> results = every_outcome();
    report.on_test_result(results[0], RunTally{});
    report.on_test_result(results[1], RunTally{});
    // Takes no run time or tally: the document is made from what on_test_result has gathered, here
    // one pass and one failure.
    report.write_after_stopped_run();
    const std::string document = read_file(path);
    // The compared text stops before the time attribute, whose value this test does not fix.
    EXPECT_NE(document.find("<testsuites tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"0\""),
              std::string::npos)
        << document;
    // The elements in the file must be the ones the report holds at this point; the next result is
    // added only after this check.
    EXPECT_NE(document.find(report.testcases()), std::string::npos) << document;
    EXPECT_TRUE(document.ends_with("</testsuites>\n")) << document;
    // Written once: a later end changes nothing.
    report.on_test_result(results[2], RunTally{});
    // A second call does nothing, but a regular run end after it is an error and throws. In both
    // cases the file keeps its first content, without the third result.
    report.write_after_stopped_run();
    EXPECT_THROW(report.on_run_end(RunTally{}, {}), IoError);
    EXPECT_EQ(read_file(path), document);
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"r.xml"});
}

TEST(JunitReport, AMissingDirectoryFailsBeforeTheRun) {
    try {
        const ScratchDirectory scratch;
        // The constructor opens the temporary file next to the target, so a missing directory
        // shows here, before any test has run.
        JunitReport report(scratch.path() + "/no/such/r.xml", "s", false);
        FAIL() << "creating the report should fail";
    } catch (const IoError& error) {
        // The diagnostic names the system error, so the user sees why the path was refused.
        EXPECT_STREQ(error.diagnostic(), "No such file or directory (os error 2, ENOENT)");
    }
}

// The descriptors of this process open on `path`.
std::vector<int> descriptors_on(const std::string& path) {
    // Reads the links in /proc/self/fd, which name the file behind each open descriptor. The path
    // must be absolute and spelled as the kernel gives it, or nothing matches.
    std::vector<int> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        // With an error code, a link that cannot be read gives an empty path, which does not
        // match, instead of an exception that would end the search.
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path) {
            // The entry's file name is the descriptor number in decimal.
            found.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    return found;
}

// Follows a file through its whole life: created beside the old one, put in its place, refused a
// second time, and destroyed.
TEST(ReplacedFile, ReplacesAnExistingFileWhole) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    const std::string path = directory + "/r.xml";
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next line. It is longer than the new text, so writing over it in place would leave a tail
    // behind.
    std::ofstream(path) << "an older report, longer than the new one\n";
    {
        // The inner scope makes the destructor run before the last two checks, which show that it
        // leaves a replaced file alone.
        ReplacedFile file(path);
        EXPECT_EQ(file.temporary_path(), path + "." + std::to_string(::getpid()) + ".tmp");
        EXPECT_EQ(scratch.entries(), (std::vector<std::string>{
                                         "r.xml", "r.xml." + std::to_string(::getpid()) + ".tmp"}));
        // The old content stays until the new one is whole.
        EXPECT_EQ(read_file(path), "an older report, longer than the new one\n");
        // The pieces are joined in order, and an empty one in the middle adds nothing and does not
        // end the content.
        file.replace({"new ", "", "content\n"});
        EXPECT_EQ(read_file(path), "new content\n");
        // Once only.
        try {
            // The temporary file is already gone after the first replace, so a second one has to
            // throw rather than touch the finished file.
            file.replace({"again"});
            FAIL() << "a second replace should fail";
        } catch (const IoError& error) {
            EXPECT_STREQ(error.diagnostic(),
                         "Operation already in progress (os error 114, EALREADY)");
        }
    }
    EXPECT_EQ(read_file(path), "new content\n");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"r.xml"});
}

TEST(ReplacedFile, WithoutContentTheTemporaryFileIsRemovedAndThePathLeftAlone) {
    const ScratchDirectory scratch;
    const std::string path = scratch.path() + "/r.xml";
    std::ofstream(path) << "kept\n";
    { const ReplacedFile file(path); }
    // Destroying the object without calling replace removes the temporary file and leaves the
    // target as it was.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"r.xml"});
    EXPECT_EQ(read_file(path), "kept\n");
}

TEST(ReplacedFile, AFailedRenameRemovesTheTemporaryFile) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    // A directory cannot be replaced by a file.
    const std::string path = directory + "/taken";
    ::mkdir(path.c_str(), 0777);
    // Creation succeeds, because the temporary file lies beside the directory and not in it. The
    // conflict comes up only when replace tries to rename.
    ReplacedFile file(path);
    try {
        file.replace({"text"});
        FAIL() << "replacing a directory should fail";
    } catch (const IoError& error) {
        EXPECT_STREQ(error.diagnostic(), "Is a directory (os error 21, EISDIR)");
    }
    // The object is still alive here, so it is the failed replace that removed the temporary file,
    // not the destructor.
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"taken"});
}

// A relative path is fixed when the file is created: a later change of directory, as a test may
// make, does not move it.
TEST(ReplacedFile, ARelativePathIsTakenFromTheDirectoryAtCreation) {
    const ScratchDirectory scratch;
    // The current directory belongs to the whole process, so it is saved here and set back before
    // the checks for the sake of later tests.
    const std::string started_in = std::filesystem::current_path().string();
    std::filesystem::current_path(scratch.path());
    ReplacedFile file("r.xml");
    // Were the path resolved only in replace, the file would now go to /r.xml instead of the
    // scratch directory.
    std::filesystem::current_path("/");
    file.replace({"content\n"});
    std::filesystem::current_path(started_in);
    // path() returns the resolved absolute path, not the "r.xml" that was passed in.
    EXPECT_EQ(file.path(), scratch.path() + "/r.xml");
    EXPECT_EQ(read_file(scratch.path() + "/r.xml"), "content\n");
}

// The descriptor is kept above standard input, output and error, even when one of those is
// closed as the file is created, and only closed on exec.
TEST(ReplacedFile, KeepsItsDescriptorAboveTheStandardStreams) {
    const ScratchDirectory scratch;
    const std::string path = scratch.path() + "/r.xml";
    // A copy under another number keeps standard input open, so it can be put back after
    // descriptor 0 is closed.
    const int saved_input = ::dup(STDIN_FILENO);
    // Without the copy, standard input could not be restored, so the test stops before closing it.
    ASSERT_GE(saved_input, 0);
    ::close(STDIN_FILENO);
    std::optional<ReplacedFile> file;
    // Opening a file takes the lowest free number, which is now 0, so the file has to move its
    // descriptor above 2 by itself.
    file.emplace(path);
    ::dup2(saved_input, STDIN_FILENO);
    ::close(saved_input);
    // Searched after standard input is back. A report still holding number 0 would have lost it to
    // dup2, and the list would be empty.
    const std::vector<int> held = descriptors_on(file->temporary_path());
    // Guards the held[0] below, and shows that no second descriptor, such as the low one first
    // opened, was left on the file.
    ASSERT_EQ(held.size(), 1u);
    EXPECT_GT(held[0], STDERR_FILENO);
    // With this flag a program started by a test does not inherit the report's descriptor.
    EXPECT_NE(::fcntl(held[0], F_GETFD) & FD_CLOEXEC, 0);
}

// A test may close the descriptor, and something else may then get its number: the content
// still goes to the report, through the file opened again, and never to the other file.
TEST(ReplacedFile, ADescriptorClosedUnderItIsNotWrittenThrough) {
    // The two cases differ in how a stale number behaves: a free one fails on use, while a reused
    // one would accept the write and put the report into another file.
    for (const bool number_taken : {false, true}) {
        SCOPED_TRACE(number_taken ? "its number taken by another file" : "closed");
        const ScratchDirectory scratch;
        const std::string path = scratch.path() + "/r.xml";
        ReplacedFile file(path);
        // Looked up before the close, since the link is gone afterwards.
        const std::vector<int> held = descriptors_on(file.temporary_path());
        ASSERT_EQ(held.size(), 1u);
        ::close(held[0]);
        const std::string other = scratch.path() + "/other";
        int other_descriptor = -1;
        if (number_taken) {
            other_descriptor = ::open(other.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            // open takes the lowest free number, normally the one just closed. If it got another,
            // the case would prove nothing, so the test stops here.
            ASSERT_EQ(other_descriptor, held[0]);
        }
        file.replace({"content\n"});
        EXPECT_EQ(read_file(path), "content\n");
        if (number_taken) {
            // Content written through the old number would have ended up in this file.
            EXPECT_EQ(read_file(other), "");
            // Still open: the report did not close what was not its own.
            EXPECT_EQ(::close(other_descriptor), 0);
        }
    }
}

TEST(ReportSink, WritesTheJunitReportAfterTheFormatsClosing) {
    const ScratchDirectory scratch;
    const std::string& directory = scratch.path();
    const std::string path = directory + "/r.xml";
    FakeChannel channel;
    PrettyReport writer(channel, false, std::nullopt, NameColumn{}, false);
    RunTally tally;
    JunitReport junit(path, "prog", false);
    // The report file comes before the console writer in the list, and both are told of the same
    // results.
    ReportSink sink(tally, {&junit, &writer});
    SerialRun(every_outcome(), 2).send_to(sink);
    // Before finish() the target has no content, although all seven results have been sent; they
    // are held in the report until the run ends.
    EXPECT_EQ(read_file(path), "");
    EXPECT_FALSE(sink.finish());

    const std::string document = read_file(path);
    // The element must start right after the first newline, so it is the document's second line,
    // following the XML declaration.
    EXPECT_EQ(document.find("<testsuites tests=\"7\" failures=\"3\" errors=\"0\" skipped=\"1\" "),
              document.find('\n') + 1)
        << document;
    EXPECT_NE(document.find(every_outcome_testcases), std::string::npos) << document;
    // The report counts for itself, so its total is compared with the sink's tally to show that
    // the two agree.
    EXPECT_EQ(junit.counts().tests, tally.total);
    // The console report is the same with and without it.
    FakeChannel plain_channel;
    // A second run of the same results, with its own channel and tally and no file report, gives
    // the text to compare with.
    PrettyReport plain_writer(plain_channel, false, std::nullopt, NameColumn{}, false);
    RunTally plain_tally;
    ReportSink plain_sink(plain_tally, {&plain_writer});
    SerialRun(every_outcome(), 2).send_to(plain_sink);
    plain_sink.finish();
    EXPECT_EQ(channel.text, plain_channel.text);
}

}  // namespace
}  // namespace flatland::harness::detail::testing
