// The listing: one line per selected entry, the counts line by format, and the log file.

#include "report/listing.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fake_channel.hpp"
#include "io_error.hpp"
#include "report_fixtures.hpp"

namespace flatland::harness::detail::testing {
namespace {

// The names stand in the same order as in six_lines, because the tests compare the whole listing
// as one string; change both together.
std::vector<TestDescriptor> six_tests() {
    return {unit_test("collections::sparse_grid_2d::tests::test_basic_setting_removing"),
            unit_test("collections::sparse_grid_2d::tests::test_setting_at_chunk_borders"),
            unit_test("collections::sparse_grid_2d::tests::test_setting_getting_around_zero"),
            unit_test("color::color_type::tests::test_from_hex"),
            unit_test("glmh::angle::tests::angle_to_dir"),
            unit_test("glmh::angle::tests::dir_to_angle")};
}

// Each line is the name, a colon and the kind word. The counts line is left out so that the Terse
// case can use the text as it is, while Pretty and Json append a blank line and the counts.
const std::string six_lines =
    "collections::sparse_grid_2d::tests::test_basic_setting_removing: test\n"
    "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders: test\n"
    "collections::sparse_grid_2d::tests::test_setting_getting_around_zero: test\n"
    "color::color_type::tests::test_from_hex: test\n"
    "glmh::angle::tests::angle_to_dir: test\n"
    "glmh::angle::tests::dir_to_angle: test\n";

// Lists the selection without a log file (the null pointer) and returns the console text. Any
// write still unflushed when write_listing returns fails the calling test.
std::string listing(const std::vector<TestDescriptor>& selected, ReportFormat format) {
    FakeChannel channel;
    write_listing(channel, selected, format, nullptr);
    EXPECT_EQ(channel.unflushed_writes, 0u);
    return channel.text;
}

// The blank line before the counts appears only when at least one entry was listed: an empty
// selection gives "0 tests, 0 benchmarks" with nothing above it. The singular is used for exactly
// one, so zero takes the plural.
TEST(Listing, CountsLineDependsOnTheFormat) {
    struct Case {
        std::string title;
        std::vector<TestDescriptor> selected;
        ReportFormat format;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"six tests", six_tests(), ReportFormat::Pretty, six_lines + "\n6 tests, 0 benchmarks\n"},
        {"json lists like pretty", six_tests(), ReportFormat::Json,
         six_lines + "\n6 tests, 0 benchmarks\n"},
        {"quiet", six_tests(), ReportFormat::Terse, six_lines},
        {"all filtered out", {}, ReportFormat::Pretty, "0 tests, 0 benchmarks\n"},
        {"all filtered out, quiet", {}, ReportFormat::Terse, ""},
        {"one of each",
         {benchmark("b::bench"), unit_test("t::test")},
         ReportFormat::Pretty,
         "b::bench: benchmark\nt::test: test\n\n1 test, 1 benchmark\n"},
        {"benchmarks only",
         {benchmark("b::one"), benchmark("b::two")},
         ReportFormat::Pretty,
         "b::one: benchmark\nb::two: benchmark\n\n0 tests, 2 benchmarks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(listing(c.selected, c.format), c.text);
    }
}

TEST(Listing, WritesTheLogFileInEveryFormat) {
    const std::string path = ::testing::TempDir() + "listing_test.log";
    {
        // The inner scope destroys the log before the file is read back, so the check below does
        // not depend on when the log hands its data to the system.
        LogFile log(path);
        FakeChannel channel;
        // Terse drops the counts line on the console but must not affect the log. The log also
        // puts the kind first, "benchmark b::bench", where the console has "b::bench: benchmark".
        write_listing(channel, {benchmark("b::bench"), unit_test("t::test")}, ReportFormat::Terse,
                      &log);
        EXPECT_EQ(channel.text, "b::bench: benchmark\nt::test: test\n");
    }
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "benchmark b::bench\ntest t::test\n");
}

// With failing_write at 2 the first entry gets through and the next write fails. The error must
// leave write_listing as IoError, and none of the remaining five entries may reach the channel.
TEST(Listing, StopsAtTheFirstWriteError) {
    FakeChannel channel;
    channel.failing_write = 2;
    EXPECT_THROW(write_listing(channel, six_tests(), ReportFormat::Pretty, nullptr), IoError);
    EXPECT_EQ(channel.text,
              "collections::sparse_grid_2d::tests::test_basic_setting_removing: test\n");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
