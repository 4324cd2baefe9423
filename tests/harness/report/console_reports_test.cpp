// The console's reports as one: the same bytes as the sink's own handling of them, and what a
// failure of standard output ends, with file reports and without.

#include "report/console_reports.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_channel.hpp"
#include "io_error.hpp"
#include "report/github_annotations.hpp"
#include "report/pretty_report.hpp"
#include "report/report_sink.hpp"
#include "report_fixtures.hpp"

namespace flatland::harness::detail::testing {
namespace {

// Counts what a file report is told.
class CountingReport final : public ReportWriter {
  public:
    std::size_t results = 0;
    bool ended = false;

    void on_test_result(const FinishedTest& /*result*/, const RunTally& /*tally*/) override {
        ++results;
    }
    void on_run_end(const RunTally& /*tally*/, std::chrono::nanoseconds /*run_time*/) override {
        ended = true;
    }
};

SerialRun three_tests() {
    return SerialRun({finished(unit_test("a"), TestOutcome::Ok),
                      finished(unit_test("b"), TestOutcome::Failed, "boom\n"),
                      finished(unit_test("c"), TestOutcome::Ok)},
                     1);
}

TEST(ConsoleReports, WriteWhatTheSinkWouldWriteOfEachReport) {
    const auto text_of = [](bool grouped) {
        FakeChannel channel;
        GithubAnnotations annotations(channel);
        PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
        ConsoleReports console({&annotations, &pretty}, false);
        RunTally tally;
        ReportSink sink(tally, grouped ? std::vector<ReportWriter*>{&console}
                                       : std::vector<ReportWriter*>{&annotations, &pretty});
        three_tests().send_to(sink);
        EXPECT_FALSE(sink.finish());
        console.throw_kept_error();
        EXPECT_EQ(channel.unflushed_writes, 0u);
        return channel.text;
    };
    const std::string grouped = text_of(true);
    EXPECT_EQ(grouped, text_of(false));
    EXPECT_NE(grouped.find("test result: FAILED. 2 passed; 1 failed"), std::string::npos);
    EXPECT_NE(grouped.find("::error "), std::string::npos) << grouped;
}

// Writes: the run start, then "test <name> ... ", the result word and "\n" per test, then the
// closing sections.
TEST(ConsoleReports, AFailureOfStandardOutputEndsOnlyThemWhenFileReportsFollow) {
    for (const std::size_t failing_write : {std::size_t{1}, std::size_t{6}, std::size_t{14}}) {
        SCOPED_TRACE(failing_write);
        FakeChannel channel;
        channel.failing_write = failing_write;
        PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
        ConsoleReports console({&pretty}, true);
        CountingReport file;
        RunTally tally;
        ReportSink sink(tally, {&file, &console});
        three_tests().send_to(sink);
        EXPECT_FALSE(sink.finish());
        // The file report got every result and its end; the console nothing after the failure.
        EXPECT_EQ(file.results, 3u);
        EXPECT_TRUE(file.ended);
        EXPECT_EQ(tally.reported(), 3u);
        EXPECT_EQ(channel.writes, failing_write);
        try {
            console.throw_kept_error();
            FAIL() << "the failure of standard output should be thrown at the end";
        } catch (const IoError& error) {
            EXPECT_STREQ(error.diagnostic(), "Broken pipe (os error 32, EPIPE)");
        }
    }
}

TEST(ConsoleReports, WithoutFileReportsAFailureOfStandardOutputEndsTheRunAtOnce) {
    FakeChannel channel;
    channel.failing_write = 6;  // the result word of test b
    PrettyReport pretty(channel, false, std::nullopt, NameColumn{}, false);
    ConsoleReports console({&pretty}, false);
    RunTally tally;
    ReportSink sink(tally, {&console});
    EXPECT_THROW(three_tests().send_to(sink), IoError);
    EXPECT_EQ(channel.text, "\nrunning 3 tests\ntest a ... ok\ntest b ... ");
    EXPECT_NO_THROW(console.throw_kept_error());
}

}  // namespace
}  // namespace flatland::harness::detail::testing
