// The variables that Bazel sets for a test and other runners follow: shards, the shard status
// file, the premature-exit file and the filter.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "executables.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::e2e {
namespace {

namespace fs = std::filesystem;

// The test names of a listing, without its closing count line.
std::vector<std::string> listed_names(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        // The marker must be the end of the line: ": test" has 6 characters, so a match at
        // position p counts when p + 6 is the line's length. The blank line and the closing "N
        // tests, 0 benchmarks" hold no such marker and drop out.
        const auto suffix = line.rfind(": test");
        if (suffix != std::string::npos && suffix + 6 == line.size()) {
            names.push_back(line.substr(0, suffix));
        }
    }
    return names;
}

// Builds the environment that makes the fixture program offer count trivial tests. The map is
// taken by value, so the caller's shard variables are kept and its own copy stays unchanged.
Env trivial(int count, Env more = {}) {
    more["FLATLAND_FIXTURE_TRIVIAL"] = std::to_string(count);
    return more;
}

TEST(TestProtocol, ShardsAreDisjointAndTogetherTheUnshardedSelection) {
    struct Selection {
        std::vector<std::string> args;
        std::size_t size;
    };
    // A skip alone, and several overlapping filters with a skip.
    const std::vector<Selection> selections = {
        {{"--skip", "t0007"}, 22},
        {{"t000", "t002", "t0002", "t0013", "--skip", "t0007"}, 13},
    };
    for (const Selection& selection : selections) {
        std::vector<std::string> list_args = selection.args;
        list_args.push_back("--list");
        const auto whole = run(fixture_exe, list_args, trivial(23));
        const std::vector<std::string> all = listed_names(whole.out);
        // Fatal on purpose of the checks below: with an empty reference list, empty shards would
        // satisfy the comparison with it.
        ASSERT_EQ(all.size(), selection.size) << whole.out;
        // 30 exceeds both selections, so some shards are empty. Such a shard must still exit with
        // 0 and report 0 passed and 23 filtered out.
        for (const int total : {1, 2, 3, 5, 30}) {
            std::vector<std::string> union_of_shards;
            for (int index = 0; index < total; ++index) {
                const Env shard = trivial(23, {{"TEST_TOTAL_SHARDS", std::to_string(total)},
                                               {"TEST_SHARD_INDEX", std::to_string(index)}});
                const auto listed = run(fixture_exe, list_args, shard);
                const std::vector<std::string> names = listed_names(listed.out);
                // Test number i of the sorted, filtered selection belongs to shard i mod total.
                for (std::size_t i = 0; i < names.size(); ++i) {
                    // A name that is not in the full list gets the position all.size(), which
                    // might satisfy the remainder check by chance; the comparison of the union
                    // with the full list catches it.
                    const auto position = std::find(all.begin(), all.end(), names[i]) - all.begin();
                    EXPECT_EQ(position % total, index) << names[i];
                }
                union_of_shards.insert(union_of_shards.end(), names.begin(), names.end());

                // A run keeps the same shard and counts the other shards' tests as filtered out.
                const auto ran = run(fixture_exe, selection.args, shard);
                EXPECT_EQ(ran.exit_code, 0);
                // For the first selection with 3 shards, shard 1 holds positions 1, 4, 7, 10, 13,
                // 16 and 19: 7 passed and 23 - 7 = 16 filtered out. The skipped test and the other
                // shards' tests share that one number.
                const std::string summary = "test result: ok. " + std::to_string(names.size()) +
                                            " passed; 0 failed; 0 ignored; 0 measured; " +
                                            std::to_string(23 - names.size()) + " filtered out\n";
                EXPECT_NE(ran.out.find(summary), std::string::npos) << ran.out;
            }
            // The shards were appended one after the other, so for two shards the even positions
            // come before the odd ones. Once sorted, equality proves both halves of the claim: a
            // test in two shards would appear twice, and a test in none would be absent.
            std::sort(union_of_shards.begin(), union_of_shards.end());
            EXPECT_EQ(union_of_shards, all) << "total " << total;
        }
    }
}

TEST(TestProtocol, InvalidShardVariablesAreAnErrorBeforeAnythingRuns) {
    struct Case {
        Env env;
        std::string error;
    };
    // Three kinds of mistake: one variable without the other, a total that is not a positive
    // number, and an index outside 0 to total - 1. Indexes count from zero, so 3 of 3 is already
    // too high.
    const std::vector<Case> cases = {
        {{{"TEST_TOTAL_SHARDS", "3"}},
         "TEST_SHARD_INDEX is not set, but TEST_TOTAL_SHARDS is: a sharded run needs both"},
        {{{"TEST_SHARD_INDEX", "0"}},
         "TEST_TOTAL_SHARDS is not set, but TEST_SHARD_INDEX is: a sharded run needs both"},
        {{{"TEST_TOTAL_SHARDS", "0"}, {"TEST_SHARD_INDEX", "0"}},
         "TEST_TOTAL_SHARDS is `0`, should be a number > 0"},
        {{{"TEST_TOTAL_SHARDS", "three"}, {"TEST_SHARD_INDEX", "0"}},
         "TEST_TOTAL_SHARDS is `three`, should be a number > 0"},
        {{{"TEST_TOTAL_SHARDS", "-2"}, {"TEST_SHARD_INDEX", "0"}},
         "TEST_TOTAL_SHARDS is `-2`, should be a number > 0"},
        {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "3"}},
         "TEST_SHARD_INDEX is `3`, should be a number below TEST_TOTAL_SHARDS (3)"},
        {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", "-1"}},
         "TEST_SHARD_INDEX is `-1`, should be a number below TEST_TOTAL_SHARDS (3)"},
        {{{"TEST_TOTAL_SHARDS", "3"}, {"TEST_SHARD_INDEX", ""}},
         "TEST_SHARD_INDEX is ``, should be a number below TEST_TOTAL_SHARDS (3)"},
    };
    for (const Case& c : cases) {
        // Listing must refuse the same settings as running. The empty standard output shows that
        // not even the "running N tests" header was printed.
        for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"--list"}}) {
            const auto result = run(tests_exe, args, c.env);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "error: " + c.error + "\n");
            EXPECT_EQ(result.exit_code, 101);
        }
    }
}

TEST(ProtocolFiles, ShardStatusFileIsTouchedOnEveryStart) {
    const testing::ScratchDirectory scratch;
    const fs::path status = fs::path(scratch.path()) / "shard-status";
    // The file is expected with and without sharding, because it is the start of the program that
    // touches it.
    for (const Env& env : {Env{}, Env{{"TEST_TOTAL_SHARDS", "2"}, {"TEST_SHARD_INDEX", "1"}}}) {
        // The previous round left the file behind; without removing it, its existence would prove
        // nothing about this run.
        fs::remove(status);
        Env with_file = env;
        with_file["TEST_SHARD_STATUS_FILE"] = status.string();
        EXPECT_EQ(run(tests_exe, {"--list"}, with_file).exit_code, 0);
        EXPECT_TRUE(fs::exists(status));
    }
    // An existing file gets a new time.
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // The file still exists from the last round. Setting it back a full hour keeps the comparison
    // clear of coarse file timestamps.
    fs::last_write_time(status, old_time);
    EXPECT_EQ(run(tests_exe, {"--list"}, {{"TEST_SHARD_STATUS_FILE", status.string()}}).exit_code,
              0);
    EXPECT_GT(fs::last_write_time(status), old_time);
}

TEST(ProtocolFiles, PrematureExitFileExistsFromStartToANormalEnd) {
    const testing::ScratchDirectory scratch;
    const fs::path directory = scratch.path();
    const fs::path marker = directory / "premature-exit";
    const Env env{{"TEST_PREMATURE_EXIT_FILE", marker.string()}};
    // A registered test checks that the file exists while the tests run.
    const auto passing = run(registered_fixture_exe, {"premature_exit_file"}, env);
    // The test inside the fixture proves that the file is there during the run, and the check
    // after the run proves that it is gone. Both are needed: a file that was never created would
    // pass the second alone.
    EXPECT_NE(passing.out.find("test outcomes::premature_exit_file_exists_while_running ... ok"),
              std::string::npos)
        << passing.out;
    EXPECT_EQ(passing.exit_code, 0);
    EXPECT_FALSE(fs::exists(marker));
    // A run with failures ends normally too.
    EXPECT_EQ(run(registered_fixture_exe, {}, env).exit_code, 101);
    EXPECT_FALSE(fs::exists(marker));
    // A file that cannot be created is an I/O error.
    const auto unwritable =
        run(tests_exe, {}, {{"TEST_PREMATURE_EXIT_FILE", (directory / "missing/x").string()}});
    // The parent directory "missing" was never made, so creation fails with ENOENT. Empty output
    // shows that the run stops before its header.
    EXPECT_EQ(unwritable.out, "");
    EXPECT_EQ(unwritable.err,
              "error: io error when listing tests: No such file or directory (os error 2, "
              "ENOENT)\n");
    EXPECT_EQ(unwritable.exit_code, 101);
}

TEST(TestProtocol, RunnerFilterStandsInForAMissingCommandLineFilter) {
    const Env env{{"TESTBRIDGE_TEST_ONLY", "angle"}};
    // The variable works as a substring filter, like a free argument: "angle" selects both angle
    // tests.
    EXPECT_EQ(listed_names(run(tests_exe, {"--list"}, env).out),
              (std::vector<std::string>{"glmh::angle::tests::angle_to_dir",
                                        "glmh::angle::tests::dir_to_angle"}));
    // The command line's filters win, all of them.
    EXPECT_EQ(listed_names(run(tests_exe, {"--list", "from_hex"}, env).out),
              (std::vector<std::string>{"color::color_type::tests::test_from_hex"}));
    // Both free arguments count, on either side of an option, and "angle" from the environment
    // adds nothing. The result follows the listing's order, not the order of the arguments.
    EXPECT_EQ(listed_names(run(tests_exe, {"from_hex", "--list", "chunk"}, env).out),
              (std::vector<std::string>{
                  "collections::sparse_grid_2d::tests::test_setting_at_chunk_borders",
                  "color::color_type::tests::test_from_hex"}));
}

}  // namespace
}  // namespace flatland::e2e
