// GITHUB_ACTIONS=true: after the unchanged report, the fixture's failures as workflow error
// annotations, at most ten, each at its failed check or at its test.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "executables.hpp"

namespace flatland::e2e {
namespace {

// The outcome table but the entries whose output varies from run to run: eleven failures, in
// name order since the run is serial.
const std::vector<std::string> serial_selection = {
    "--test-threads", "1", "--skip", "timing::", "--skip", "probe::", "--skip", "bench::"};

// Lines move with every edit of the fixture; they are compared with the report's own below.
const std::string annotations =
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=expect%3A%3Aany_returns::test "
    "did not panic as expected\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=expect%3A%3Amessage_mismatch::"
    "panic did not contain expected string%0A      panic message: `\"assertion failed: index < "
    "size\"`,%0A expected substring: `\"out of \\\"range\\\"\"`\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=expect%3A%3Amessage_non_text::"
    "expected panic with string value,%0A found non-string value: "
    "`flatland::fixture::(anonymous namespace)::FixtureOddity`%0A     expected substring: "
    "`\"oddity\"`\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=expect%3A%3Amessage_returns::test "
    "failed\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=fail%3A%3Aboolean::assertion "
    "failed: small > 2\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=fail%3A%3Aequality::assertion "
    "failed: `(left == right)`%0A  left: `2`,%0A right: `3`\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=fail%3A%3Ainvalid_utf8_output::"
    "assertion failed: false\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=fail%3A%3Anon_standard_type::test "
    "failed\n"
    "::error file=include/flatland/test_descriptor.hpp,line=L,title=fail%3A%3Anonzero_status::"
    "assertion failed: `(left == right)`%0A  left: `2`,%0A right: `0`: the test returned a "
    "termination value with a non-zero status code (2) which indicates a failure\n"
    "::error file=tests/fixture/outcome_table.cpp,line=L,title=fail%3A%3Aprints_then_fails::"
    "assertion failed: false\n"
    "note: 1 more failed test not annotated (GitHub shows 10 per step)\n";

std::string mask_annotation_lines(const std::string& text) {
    static const std::regex line(R"(,line=\d+,)");
    return std::regex_replace(text, line, ",line=L,");
}

// The first capture of `pattern` in `text`, or "" when it does not match.
std::string first_capture(const std::string& text, const std::string& pattern) {
    std::smatch match;
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : "";
}

TEST(GithubAnnotations, FollowTheUnchangedReportAndPointWhereTheReportDoes) {
    const auto plain = run(fixture_exe, serial_selection);
    const auto annotated = run(fixture_exe, serial_selection, {{"GITHUB_ACTIONS", "true"}});
    EXPECT_EQ(annotated.err, "");
    EXPECT_EQ(annotated.exit_code, 101);
    ASSERT_EQ(annotated.out.substr(0, plain.out.size()), plain.out);
    const std::string tail = annotated.out.substr(plain.out.size());
    EXPECT_EQ(mask_annotation_lines(tail), annotations);

    // A failed check's annotation is at the line its report names; an escaped exception's, like
    // its report, at the test's entry.
    const std::string check_line =
        first_capture(plain.out, R"(small > 2', tests/fixture/outcome_table\.cpp:(\d+):)");
    ASSERT_NE(check_line, "");
    EXPECT_EQ(first_capture(tail, R"(,line=(\d+),title=fail%3A%3Aboolean::)"), check_line);
    const std::string entry_line =
        first_capture(plain.out, R"(---- fail::non_standard_type stdout ----\n.*', )"
                                 R"(tests/fixture/outcome_table\.cpp:(\d+):)");
    ASSERT_NE(entry_line, "");
    EXPECT_EQ(first_capture(tail, R"(,line=(\d+),title=fail%3A%3Anon_standard_type::)"),
              entry_line);
    EXPECT_NE(entry_line, check_line);
}

}  // namespace
}  // namespace flatland::e2e
