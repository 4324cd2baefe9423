/*
 * Checks which compiled terminfo entry a search finds, and in which order it visits directories,
 * for given values of TERMINFO, TERMINFO_DIRS and HOME. The fixture compiles one entry into
 * several scratch databases with different colour counts, runs the search with a fake environment
 * and reads the file found, so the count identifies the database. The directory order is also
 * checked as a plain list, without files. Entries have to be added, and renamed where a test needs
 * it, before the search runs.
 */
#include "console/terminfo_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminfo_capability.hpp"
#include "console/terminfo_file.hpp"
#include "console_test_support.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::harness::detail {
namespace {

namespace fs = std::filesystem;
using testing::FakeEnvironment;
using Strings = std::vector<std::string>;

// The same entry in several directories, each copy with its own number of colours, so that
// a test can tell which copy was found.
class TerminfoSearchTest : public ::testing::Test {
  protected:
    // Only joins the path and creates nothing, so a test can name a database that does not exist,
    // such as "none" or "empty".
    fs::path directory(const std::string& name) {
        return std::filesystem::path(scratch_.path()) / name;
    }

    // The entry name is fixed, so its file lands in the subdirectory "t" of the database. The
    // hexadecimal tests rename that directory.
    void add_entry(const std::string& database, int colors) {
        testing::compile_terminfo(
            directory(database), "tstsearch",
            "tstsearch|search test entry,\n\tcolors#" + std::to_string(colors) + ",\n");
    }

    // The colours of the copy found, or -1 when none was.
    int found_colors(const std::map<std::string, std::string>& variables) {
        const FakeEnvironment environment(variables);
        const auto path = find_terminfo_file("tstsearch", environment.lookup());
        if (!path) {
            return -1;
        }
        // The negative results tell the failures apart: -1 for no file found, -3 for a file that
        // could not be read, -2 for an entry without a colour count.
        const auto entry = read_terminfo_file(*path);
        return entry ? entry->number(terminfo_capability::max_colors).value_or(-2) : -3;
    }

    // GoogleTest builds a new fixture for each test, so entries added by one test are not in the
    // databases of another.
    testing::ScratchDirectory scratch_;
};

TEST_F(TerminfoSearchTest, TerminfoComesBeforeTerminfoDirsWhichReplacesTheDefaults) {
    add_entry("terminfo", 1);
    add_entry("dirs-1", 2);
    add_entry("dirs-2", 3);
    add_entry("home/.terminfo", 4);
    const std::string dirs = directory("dirs-1").string() + ":" + directory("dirs-2").string();
    const std::string home = directory("home").string();
    const std::string terminfo = directory("terminfo").string();

    EXPECT_EQ(found_colors({{"TERMINFO", terminfo}, {"TERMINFO_DIRS", dirs}, {"HOME", home}}), 1);
    EXPECT_EQ(found_colors({{"TERMINFO_DIRS", dirs}, {"HOME", home}}), 2);
    // The same two directories in reverse order now give 3, which shows that position in the list
    // decides.
    EXPECT_EQ(found_colors({{"TERMINFO_DIRS",
                             directory("dirs-2").string() + ":" + directory("dirs-1").string()}}),
              3);
    EXPECT_EQ(found_colors({{"HOME", home}}), 4);
    // A TERMINFO directory without the entry passes the search on.
    EXPECT_EQ(found_colors({{"TERMINFO", directory("dirs-1").string() + "/none"},
                            {"TERMINFO_DIRS", directory("dirs-2").string()}}),
              3);
    // With TERMINFO_DIRS set, the home directory is not searched.
    EXPECT_EQ(found_colors({{"TERMINFO_DIRS", directory("none").string()}, {"HOME", home}}), -1);
}

TEST_F(TerminfoSearchTest, TerminfoDirsReplacesTheSystemDirectories) {
    const FakeEnvironment system_only({});
    // Without an installed xterm entry the second lookup would fail anyway and prove nothing, so
    // the test stops here in that case.
    ASSERT_TRUE(find_terminfo_file("xterm", system_only.lookup())) << "no xterm entry installed";
    const FakeEnvironment elsewhere({{"TERMINFO_DIRS", directory("empty").string()}});
    EXPECT_FALSE(find_terminfo_file("xterm", elsewhere.lookup()));
}

TEST(TerminfoSearchDirectories, ListsTheDirectoriesInOrder) {
    const Strings defaults = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                              "/boot/system/data/terminfo"};
    // The longer lists are built from the shorter ones: HOME puts its .terminfo before the
    // defaults, and TERMINFO goes before both.
    Strings with_home = {"/home/u/.terminfo"};
    with_home.insert(with_home.end(), defaults.begin(), defaults.end());
    Strings with_terminfo = {"/t"};
    with_terminfo.insert(with_terminfo.end(), with_home.begin(), with_home.end());

    struct Case {
        std::map<std::string, std::string> variables;
        Strings expected;
    };
    // A TERMINFO_DIRS that is set but empty counts as one empty entry and does not bring back the
    // defaults. ":/a:" splits into empty, /a and empty, so the shared directory is listed twice:
    // duplicates are kept.
    const std::vector<Case> cases = {
        {{}, defaults},
        {{{"HOME", "/home/u"}}, with_home},
        {{{"TERMINFO", "/t"}, {"HOME", "/home/u"}}, with_terminfo},
        {{{"TERMINFO", "/t"}, {"TERMINFO_DIRS", "/a:/b"}, {"HOME", "/h"}}, {"/t", "/a", "/b"}},
        // An empty entry stands for the shared system directory.
        {{{"TERMINFO_DIRS", ""}}, {"/usr/share/terminfo"}},
        {{{"TERMINFO_DIRS", ":/a:"}}, {"/usr/share/terminfo", "/a", "/usr/share/terminfo"}},
        {{{"TERMINFO_DIRS", "/a::/b"}}, {"/a", "/usr/share/terminfo", "/b"}},
    };
    for (const auto& c : cases) {
        const FakeEnvironment environment(c.variables);
        EXPECT_EQ(terminfo_search_directories(environment.lookup()), c.expected);
    }
}

TEST_F(TerminfoSearchTest, FindsEntriesUnderTheHexadecimalDirectory) {
    add_entry("hex-only", 5);
    // 74 is the hexadecimal code of "t". After the rename this database has only the hexadecimal
    // layout.
    fs::rename(directory("hex-only") / "t", directory("hex-only") / "74");
    add_entry("letter", 6);
    // The rename has to come between the two add_entry calls: it moves colour count 6 to "74", and
    // the next call then creates a new "t" with 7 beside it.
    fs::rename(directory("letter") / "t", directory("letter") / "74");
    add_entry("letter", 7);  // both layouts: the letter directory wins

    EXPECT_EQ(found_colors({{"TERMINFO", directory("hex-only").string()}}), 5);
    EXPECT_EQ(found_colors({{"TERMINFO", directory("letter").string()}}), 7);
    // The hexadecimal layout of an earlier directory beats the letter layout of a later one.
    EXPECT_EQ(found_colors({{"TERMINFO_DIRS",
                             directory("hex-only").string() + ":" + directory("letter").string()}}),
              5);
}

TEST_F(TerminfoSearchTest, NamesCannotLeaveTheDatabase) {
    add_entry("outside", 8);
    // "<db>/./../outside/t/tstsearch" would be a real entry outside <db>.
    fs::create_directories(directory("db"));
    const FakeEnvironment environment({{"TERMINFO", directory("db").string()}});
    // The name begins with a dot, so its letter directory would be ".". This confirms that the
    // joined path reaches a real file, which needs db itself to exist; otherwise the lookup below
    // could fail merely because nothing was there.
    ASSERT_TRUE(fs::exists(directory("db") / "." / "../outside/t/tstsearch"));
    EXPECT_FALSE(find_terminfo_file("../outside/t/tstsearch", environment.lookup()));

    // "x..y" has no slash and is still refused, while the single dot in "a.b" is accepted below.
    for (const char* unsafe : {"", ".", "..", "a/b", "/etc/passwd", "x..y"}) {
        EXPECT_FALSE(is_safe_terminal_name(unsafe)) << unsafe;
    }
    for (const char* safe : {"xterm-256color", "vt100", "a.b", "9term"}) {
        EXPECT_TRUE(is_safe_terminal_name(safe)) << safe;
    }
}

}  // namespace
}  // namespace flatland::harness::detail
