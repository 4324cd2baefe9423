// The three check forms: what they say when they fail, and what they cost when they hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <flatland/check.hpp>

#include "core/failure_state.hpp"
#include "support/capture_failure.hpp"

namespace {

using flatland::testing::capture_failure;
using flatland::testing::source_at;
using ::testing::StartsWith;

// Counts how often its text form is produced.
struct Counted {
    int value;
    // Shared by all Counted objects and kept between tests, so a test has to reset it before
    // counting.
    static inline int formatted = 0;
    bool operator==(const Counted&) const = default;
};
void write_text_form(std::string& out, const Counted& counted) {
    // Counts calls and not objects, so copying a Counted on the failing path does not change the
    // number.
    ++Counted::formatted;
    flatland::core::append_text_form(out, counted.value);
}

TEST(Check, BooleanCheckQuotesTheConditionAsWritten) {
    const int x = 3;
    // x is 3, so both comparisons are false and the whole condition fails.
    const auto failure = capture_failure([&] { FLATLAND_ASSERT(x == 1 || x == 2); });
    ASSERT_TRUE(failure);
    // The message holds the source text of the condition, spaces included, and not the value of x.
    EXPECT_EQ(failure->message, "assertion failed: x == 1 || x == 2");
    EXPECT_EQ(failure->file, "tests/core/check_test.cpp");
    EXPECT_THAT(source_at(*failure), StartsWith("FLATLAND_ASSERT(x == 1"));
}

TEST(Check, EqualityCheckShowsBothValuesOnThreeLines) {
    const auto failure = capture_failure([] { FLATLAND_ASSERT_EQ(-7, 7); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "assertion failed: `(left == right)`\n  left: `-7`,\n right: `7`");
    EXPECT_THAT(source_at(*failure), StartsWith("FLATLAND_ASSERT_EQ(-7, 7)"));
}

TEST(Check, EqualityCheckWithMessageAppendsIt) {
    const auto failure = capture_failure([] {
        // The operands have different types, optional<int> and nullopt_t, and each must keep its
        // own form. The third argument is an expression, and its result follows the usual message
        // after ": ".
        FLATLAND_ASSERT_EQ_MSG(std::optional<int>(1), std::nullopt,
                               std::string("why: ") + "because");
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(
        failure->message,
        "assertion failed: `(left == right)`\n  left: `Some(1)`,\n right: `None`: why: because");
}

// The failing path takes small values by copy and the rest (arrays, large or non-trivial
// types) by reference; every kind still shows its own text form.
TEST(Check, EqualityCheckShowsOperandsOfEveryKind) {
    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string left;
        std::string right;
    };
    // Differs from "abc" only in the last letter, so the checks against that literal fail with the
    // array on either side.
    const std::string text = "abd";
    // Its elements are summed in a check, where the left operand is a computed value: 1 + 2 + 3 =
    // 6.
    const std::int64_t big[3] = {1, 2, 3};
    // The first row mixes a signed 64-bit -1 with an unsigned 2; the left side must read "-1" and
    // not a huge unsigned number.
    const std::vector<Case> cases = {
        {capture_failure([] { FLATLAND_ASSERT_EQ(std::int64_t{-1}, 2u); }), "-1", "2"},
        {capture_failure([&] { FLATLAND_ASSERT_EQ("abc", text); }), "\"abc\"", "\"abd\""},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(text, "abc"); }), "\"abd\"", "\"abc\""},
        {capture_failure(
             [&] { FLATLAND_ASSERT_EQ(std::optional<std::string>(text), std::nullopt); }),
         "Some(\"abd\")", "None"},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(big[0] + big[1] + big[2], 7); }), "6", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        // Guards the dereference below; the trace names the row by its left operand.
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, "assertion failed: `(left == right)`\n  left: `" + c.left +
                                          "`,\n right: `" + c.right + "`");
    }
}

TEST(Check, LeftOperandIsEvaluatedFirstAndEachOnce) {
    std::vector<std::string> order;
    // Records the call and returns the value, so order shows both the sequence and the number of
    // evaluations.
    auto note = [&](const char* name, int value) {
        order.emplace_back(name);
        return value;
    };
    // C++ does not fix the order in which function arguments are evaluated, so passing both
    // operands straight into one call would not guarantee left before right. A second evaluation
    // would add an entry to order.
    FLATLAND_ASSERT_EQ(note("left", 1), note("right", 1));
    EXPECT_EQ(order, (std::vector<std::string>{"left", "right"}));
}

TEST(Check, TextFormsAreOnlyProducedOnFailure) {
    Counted::formatted = 0;
    FLATLAND_ASSERT_EQ(Counted{1}, Counted{1});
    // Still 0 after a check that held: comparing needs operator== only.
    EXPECT_EQ(Counted::formatted, 0);
    const auto failure = capture_failure([] { FLATLAND_ASSERT_EQ(Counted{1}, Counted{2}); });
    ASSERT_TRUE(failure);
    // One form for each operand; a higher count would mean that a form was produced twice.
    EXPECT_EQ(Counted::formatted, 2);
}

TEST(Check, FailureIsNotCaughtAsAStandardExceptionAndUnwindsLocals) {
    int destroyed = 0;
    struct Guard {
        // Refers to a counter outside the unwound scope, so the count can be read after the
        // failure.
        int& count;
        ~Guard() { ++count; }
    };
    bool caught_as_std_exception = false;
    const auto failure = capture_failure([&] {
        try {
            Guard guard{destroyed};
            // destroyed is still 0 because the guard is alive, so the check fails while there is a
            // local to unwind.
            FLATLAND_ASSERT(destroyed == 1);
        } catch (const std::exception&) {
            // Reached only if the failure derives from std::exception; this handler would then
            // also swallow it before capture_failure could see it.
            caught_as_std_exception = true;
        }
    });
    EXPECT_TRUE(failure);
    EXPECT_FALSE(caught_as_std_exception);
    EXPECT_EQ(destroyed, 1);
}

TEST(Check, ReportIsWrittenToTheStandardErrorStream) {
    // Sets the name on the thread that runs the failing check, since the report begins with it.
    flatland::core::detail::set_current_thread_name("check::report");
    const auto failure = capture_failure([] { FLATLAND_ASSERT(1 > 2); });
    ASSERT_TRUE(failure);
    // File, line and column come from the captured failure, so moving the test within the file
    // does not break the expectation. Only the start is compared, which leaves room for further
    // lines in the report.
    const std::string first_line =
        "thread 'check::report' panicked at 'assertion failed: 1 > 2', " + failure->file + ":" +
        std::to_string(failure->line) + ":" + std::to_string(failure->column) + "\n";
    EXPECT_THAT(failure->report, StartsWith(first_line));
}

}  // namespace
