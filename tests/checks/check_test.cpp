// The checks: what they say when they fail, and what they cost when they hold.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <flatland/check.hpp>

#include "checks_internal.hpp"
#include "support/capture_failure.hpp"

namespace {

using flatland::testing::capture_failure;
using flatland::testing::capture_recorded;
using flatland::testing::source_at;
using ::testing::StartsWith;

// Counts how often its text form is produced.
struct Counted {
    // The value alone decides equality through the defaulted operator, because the counter is
    // static and takes no part in the comparison.
    int value;
    // One counter serves all objects of the type, so a test that reads it has to set it to zero
    // first.
    static inline int formatted = 0;
    bool operator==(const Counted&) const = default;
};
// A failing check calls this once for each operand it prints. The digits come from the library's
// own form for an int, so the counter is the only thing added.
void write_text_form(std::string& out, const Counted& counted) {
    ++Counted::formatted;
    flatland::core::append_text_form(out, counted.value);
}

// The condition's source text is quoted, not the value of x, which is 3 so that both halves are
// false.
TEST(Check, BooleanCheckQuotesTheConditionAsWritten) {
    const int x = 3;
    const auto failure = capture_failure([&] { FLATLAND_ASSERT(x == 1 || x == 2); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "assertion failed: x == 1 || x == 2");
    // The path is compared as text, so moving or renaming this file means changing this literal
    // and the same one in the test of the recorded location below.
    EXPECT_EQ(failure->file, "tests/checks/check_test.cpp");
    // The reported column has to point at the first character of the macro itself, not at the
    // condition or the lambda around it.
    EXPECT_THAT(source_at(*failure), StartsWith("FLATLAND_ASSERT(x == 1"));
}

// The label `left` is indented by one space more than `right`, which lines up the two colons. The
// expected texts below depend on that spacing.
TEST(Check, EqualityCheckShowsBothValuesOnThreeLines) {
    const auto failure = capture_failure([] { FLATLAND_ASSERT_EQ(-7, 7); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "assertion failed: `(left == right)`\n  left: `-7`,\n right: `7`");
    EXPECT_THAT(source_at(*failure), StartsWith("FLATLAND_ASSERT_EQ(-7, 7)"));
}

TEST(Check, EqualityCheckWithMessageAppendsIt) {
    const auto failure = capture_failure([] {
        // The operands have different types, and the message is an expression, not a literal. Its
        // result follows the report after a colon and a space.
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
    // Every row runs its check while the table is being built. The loop afterwards only compares
    // texts, so the captured failures have to own what they show.
    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string left;
        std::string right;
    };
    const std::string text = "abd";
    const std::int64_t big[3] = {1, 2, 3};
    // The first row mixes signed and unsigned operands and must show -1, not the large number a
    // conversion to unsigned would give. In the last row the left operand is a computed temporary,
    // 1 + 2 + 3 = 6.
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
        // The failure is dereferenced next, so an empty one must end the test here.
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, "assertion failed: `(left == right)`\n  left: `" + c.left +
                                          "`,\n right: `" + c.right + "`");
    }
}

TEST(Check, LeftOperandIsEvaluatedFirstAndEachOnce) {
    std::vector<std::string> order;
    // Returns the value unchanged, so the check below holds and the recorded names are the only
    // thing under test.
    auto note = [&](const char* name, int value) {
        order.emplace_back(name);
        return value;
    };
    // C++ leaves the order of function arguments open, so the macro has to fix it by itself. An
    // operand that was evaluated twice would add a third name to the list.
    FLATLAND_ASSERT_EQ(note("left", 1), note("right", 1));
    EXPECT_EQ(order, (std::vector<std::string>{"left", "right"}));
}

TEST(Check, TextFormsAreOnlyProducedOnFailure) {
    // Clears whatever an earlier use of the type has counted.
    Counted::formatted = 0;
    FLATLAND_ASSERT_EQ(Counted{1}, Counted{1});
    EXPECT_EQ(Counted::formatted, 0);
    const auto failure = capture_failure([] { FLATLAND_ASSERT_EQ(Counted{1}, Counted{2}); });
    ASSERT_TRUE(failure);
    // One text for each operand. Formatting an operand a second time for the same failure would
    // raise this number.
    EXPECT_EQ(Counted::formatted, 2);
}

// Code under test often catches std::exception. A failed check must pass through such a handler
// and still run the destructors on its way out.
TEST(Check, FailureIsNotCaughtAsAStandardExceptionAndUnwindsLocals) {
    int destroyed = 0;
    struct Guard {
        // Refers to the counter outside the lambda, so the count outlives the guard.
        int& count;
        ~Guard() { ++count; }
    };
    bool caught_as_std_exception = false;
    const auto failure = capture_failure([&] {
        try {
            Guard guard{destroyed};
            // The guard is still alive here and the counter is 0, so the check fails. Its
            // destructor then raises the counter to 1 during unwinding.
            FLATLAND_ASSERT(destroyed == 1);
        } catch (const std::exception&) {
            caught_as_std_exception = true;
        }
    });
    EXPECT_TRUE(failure);
    EXPECT_FALSE(caught_as_std_exception);
    EXPECT_EQ(destroyed, 1);
}

TEST(Check, ReportIsWrittenToTheStandardErrorStream) {
    // The report begins with the thread's name, so it is set to a known value before the check
    // fails.
    flatland::core::detail::set_current_thread_name("check::report");
    const auto failure = capture_failure([] { FLATLAND_ASSERT(1 > 2); });
    ASSERT_TRUE(failure);
    // Line and column come from the captured failure, so this tests that report and failure agree
    // and keeps working when the code above moves.
    const std::string first_line =
        "thread 'check::report' panicked at 'assertion failed: 1 > 2', " + failure->file + ":" +
        std::to_string(failure->line) + ":" + std::to_string(failure->column) + "\n";
    // Only the beginning is compared, because a note or a backtrace can follow the first line.
    EXPECT_THAT(failure->report, StartsWith(first_line));
}

// Builds the text expected from a failed comparison. The operands are passed as their finished
// text forms, so strings bring their own quotes: for `<`, 0 and -1 the first line ends in `(left <
// right)` and the values follow on two lines.
std::string comparison(const std::string& symbol, const std::string& left,
                       const std::string& right) {
    return "assertion failed: `(left " + symbol + " right)`\n  left: `" + left + "`,\n right: `" +
           right + "`";
}

// Each comparison holds where it should and, where it does not, shows its own operator in the
// equality check's shape. Integers compare by value whatever their signedness, C strings by text.
TEST(Check, ComparisonFamilyHoldsAndFailsWithItsOwnOperator) {
    // An array on one side and a pointer on the other, so both kinds of C string are compared.
    // "apple" sorts before "apricot" because `p` comes before `r` at the third character.
    const char left_text[] = "apple";
    const char* const right_text = "apricot";
    // A null pointer is a valid operand: it sorts before any text used here, differs from it, and
    // is shown as nullptr without quotes.
    const char* const null_text = nullptr;
    FLATLAND_ASSERT_NE(1, 2);
    // The built-in operator would turn -1 into the largest unsigned value and find this false.
    FLATLAND_ASSERT_LT(-1, 0u);
    FLATLAND_ASSERT_LE(2, 2);
    // The same trap with 64 bits: converted to unsigned, -1 would be 2^64 - 1 and so larger than
    // 2^63.
    FLATLAND_ASSERT_GT(std::uint64_t{1} << 63, std::int64_t{-1});
    FLATLAND_ASSERT_GE(2.5, 2.5);
    FLATLAND_ASSERT_LT(left_text, right_text);
    FLATLAND_ASSERT_LT(null_text, left_text);
    // The two texts lie at different addresses, so comparing the pointers would fail here.
    FLATLAND_ASSERT_EQ(left_text, std::string("apple").c_str());
    FLATLAND_ASSERT_NE(null_text, right_text);

    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string expected;
    };
    // The rows with 0u and -1 would hold under the built-in conversion, so they fail only if signs
    // are respected. The value 2.0 is shown as `2`, without a fraction.
    const Case cases[] = {
        {capture_failure([] { FLATLAND_ASSERT_NE(3, 3); }), comparison("!=", "3", "3")},
        {capture_failure([] { FLATLAND_ASSERT_LT(0u, -1); }), comparison("<", "0", "-1")},
        {capture_failure([] { FLATLAND_ASSERT_LE(2, 1); }), comparison("<=", "2", "1")},
        {capture_failure([] { FLATLAND_ASSERT_GT(-1, 0u); }), comparison(">", "-1", "0")},
        {capture_failure([] { FLATLAND_ASSERT_GE(1.5, 2.0); }), comparison(">=", "1.5", "2")},
        {capture_failure([&] { FLATLAND_ASSERT_GT(left_text, right_text); }),
         comparison(">", "\"apple\"", "\"apricot\"")},
        {capture_failure([&] { FLATLAND_ASSERT_EQ(null_text, right_text); }),
         comparison("==", "nullptr", "\"apricot\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, c.expected);
    }
}

TEST(Check, NearComparesWithinTheToleranceAndShowsTheOperandsAsWritten) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    // In binary the sum differs from 0.3 by roughly 5.6e-17, far below the tolerance.
    FLATLAND_ASSERT_NEAR(0.1 + 0.2, 0.3, 1e-12);
    // The difference is exactly 0.25, so the tolerance itself still counts as near. All these
    // numbers are exact in binary, which keeps rounding out of the test.
    FLATLAND_ASSERT_NEAR(1, 1.25, 0.25);
    // Infinity minus infinity is a NaN, so the difference alone could not make this hold. Equal
    // operands have to count as near in their own right.
    FLATLAND_ASSERT_NEAR(infinity, infinity, 0.0);

    // The difference of 0.5 exceeds the tolerance of 0.25. The labels are padded so that their
    // colons line up.
    const auto failure = capture_failure([] { FLATLAND_ASSERT_NEAR(3, 3.5, 0.25); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message,
              "assertion failed: `(|left - right| <= tolerance)`\n       left: `3`,\n      "
              "right: `3.5`,\n difference: `0.5`,\n  tolerance: `0.25`");
    // A NaN is near nothing, not even itself, and infinities are only near themselves.
    EXPECT_TRUE(capture_failure([] { FLATLAND_ASSERT_NEAR(std::nan(""), std::nan(""), 1.0); }));
    // The difference is infinite and so exceeds any finite tolerance, however large.
    EXPECT_TRUE(capture_failure([&] { FLATLAND_ASSERT_NEAR(infinity, 1e308, 1e308); }));
}

// Deriving from std::runtime_error lets the base class match and gives the report a text to show
// after the type's name.
struct ParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Has no base class and therefore no what(), so a report can only call it an unknown exception.
struct NotAnError {};

// One function covers each outcome the exception checks tell apart: "" throws ParseError, "?"
// throws a type outside std::exception, "x" makes std::stoi throw std::invalid_argument, and "12"
// returns normally.
int parse(const std::string& text) {
    if (text.empty()) {
        throw ParseError("empty input");
    }
    if (text == "?") {
        throw NotAnError{};
    }
    return std::stoi(text);
}

TEST(Check, ThrowsNamesTheExpectedAndTheThrownType) {
    FLATLAND_ASSERT_THROWS(parse(""), ParseError);
    FLATLAND_ASSERT_THROWS(parse(""), std::runtime_error);  // a base class matches too
    FLATLAND_ASSERT_NO_THROW(parse("12"));

    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string expected;
    };
    // The expected type appears as the caller wrote it, the thrown one under its full name with
    // the namespace. The text after std::invalid_argument is the standard library's own wording,
    // so another library may need a different expectation.
    const Case cases[] = {
        {capture_failure([] { FLATLAND_ASSERT_THROWS(parse("1"), ParseError); }),
         "assertion failed: `parse(\"1\")` throws `ParseError`\n expected: ParseError\n   "
         "thrown: nothing"},
        {capture_failure([] { FLATLAND_ASSERT_THROWS(parse("x"), ParseError); }),
         "assertion failed: `parse(\"x\")` throws `ParseError`\n expected: ParseError\n   "
         "thrown: std::invalid_argument: stoi"},
        {capture_failure([] { FLATLAND_ASSERT_NO_THROW(parse("")); }),
         "assertion failed: `parse(\"\")` throws nothing\n thrown: (anonymous "
         "namespace)::ParseError: empty input"},
        {capture_failure([] { FLATLAND_ASSERT_NO_THROW(parse("?")); }),
         "assertion failed: `parse(\"?\")` throws nothing\n thrown: (anonymous "
         "namespace)::NotAnError: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, c.expected);
    }
}

// A check failing inside the checked expression ends the test with its own message.
TEST(Check, ExceptionChecksLetAFailedCheckInsideThemThrough) {
    // The outer check has to handle types outside std::exception too, yet must let the failure of
    // the inner check pass. Otherwise the message would speak of a thrown exception and not of 1
    // and 2.
    const auto failure =
        capture_failure([] { FLATLAND_ASSERT_NO_THROW([] { FLATLAND_ASSERT_EQ(1, 2); }()); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, comparison("==", "1", "2"));
}

TEST(Check, AnyCheckTakesAStreamedMessage) {
    const int row = 3;
    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string expected;
    };
    // The streamed parts are joined without separators, and one colon and space sets them off from
    // the check's own text: "limit ", 2 and '!' become `: limit 2!`.
    const Case cases[] = {
        {capture_failure([&] { FLATLAND_ASSERT(row > 4) << "row " << row; }),
         "assertion failed: row > 4: row 3"},
        {capture_failure([&] { FLATLAND_ASSERT_LT(row, 2) << "limit " << 2 << '!'; }),
         comparison("<", "3", "2") + ": limit 2!"},
        {capture_failure([&] { FLATLAND_ASSERT_THROWS(parse("1"), ParseError) << "input 1"; }),
         "assertion failed: `parse(\"1\")` throws `ParseError`\n expected: ParseError\n   "
         "thrown: nothing: input 1"},
        // Values that are not text show their text forms.
        {capture_failure([&] { FLATLAND_ASSERT(false) << std::optional<int>(row); }),
         "assertion failed: false: Some(3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, c.expected);
    }
}

// A message is only built when its check fails.
TEST(Check, StreamedMessageIsNotEvaluatedWhileTheCheckHolds) {
    int built = 0;
    auto count = [&] { return ++built; };
    // The calls on the right of << must stay unevaluated, so the macros cannot collect the message
    // first and test the condition later.
    FLATLAND_ASSERT_EQ(1, 1) << count();
    FLATLAND_EXPECT(true) << count();
    EXPECT_EQ(built, 0);
}

// A failed check's text waits for its message to be built: a check failing inside that
// message, or a message that throws, leaves every failure with its own text.
TEST(Check, FailureInsideAFailedChecksMessageKeepsEachText) {
    // The check in here is recorded without leaving the function, so the text is still returned
    // and becomes the outer check's message.
    auto failing_inside = [] {
        FLATLAND_EXPECT_EQ(3, 4);
        return "inner done";
    };
    // The return type is written out because a body that only throws would be deduced as void,
    // which cannot be streamed.
    auto throwing = []() -> int { throw std::runtime_error("no message"); };
    const auto recorded = capture_recorded([&] {
        // The outer comparison fails first, but its report needs the text from the call, so the
        // report for 3 and 4 is written before it.
        FLATLAND_EXPECT_EQ(1, 2) << failing_inside();
        // The exception interrupts the message, so this check never reports. Catching it here lets
        // the last check run.
        try {
            FLATLAND_EXPECT(false) << throwing();
        } catch (const std::runtime_error&) {
        }
        FLATLAND_EXPECT_NE(5, 5) << "last";
    });
    ASSERT_TRUE(recorded.first);
    // The first recorded failure is the first one completed, which is the inner one.
    EXPECT_EQ(recorded.first->message, comparison("==", "3", "4"));
    const std::string& reports = recorded.reports;
    // The closing quote is part of the searched text and shows that nothing else was added to the
    // message.
    const std::size_t outer = reports.find(comparison("==", "1", "2") + ": inner done'");
    const std::size_t last = reports.find(comparison("!=", "5", "5") + ": last'");
    // A text that is not found gives npos, the largest value, so a missing inner report fails here
    // and a missing outer one fails in the next comparison. Only the last needs a test of its own.
    EXPECT_LT(reports.find(comparison("==", "3", "4") + "'"), outer) << reports;
    EXPECT_LT(outer, last) << reports;
    EXPECT_NE(last, std::string::npos) << reports;
    EXPECT_EQ(reports.find("assertion failed: false"), std::string::npos) << reports;
}

// A check stays one statement: an `else` after it belongs to the caller's `if`.
TEST(Check, CheckIsOneStatementInsideIfElse) {
    // The condition is false, so the else branch has to run and set 2. Were the else taken by an
    // `if` inside the macro, the value would stay 0. Braces around the check would hide that.
    int branch = 0;
    if (branch == 1)
        FLATLAND_ASSERT_EQ(branch, 1);
    else
        branch = 2;
    EXPECT_EQ(branch, 2);
}

TEST(Check, ExpectReportsAtOnceAndTheTestGoesOnWithTheFirstMessage) {
    bool reached_end = false;
    // Each check in the body fails, and none may throw, or the flag at the end would stay false.
    const auto recorded = capture_recorded([&] {
        FLATLAND_EXPECT_EQ(1, 2);
        FLATLAND_EXPECT(1 > 2) << "second";
        FLATLAND_EXPECT_NE(2, 2);
        FLATLAND_EXPECT_LT(2, 1);
        FLATLAND_EXPECT_LE(2, 1);
        FLATLAND_EXPECT_GT(1, 2);
        FLATLAND_EXPECT_GE(1, 2);
        FLATLAND_EXPECT_NEAR(1.0, 2.0, 0.5);
        FLATLAND_EXPECT_THROWS(parse("1"), ParseError);
        FLATLAND_EXPECT_NO_THROW(parse(""));
        FLATLAND_EXPECT_EQ_MSG(1, 2, "last");
        reached_end = true;
    });
    EXPECT_TRUE(reached_end);
    ASSERT_TRUE(recorded.first);
    EXPECT_EQ(recorded.first->message, comparison("==", "1", "2"));
    EXPECT_EQ(recorded.first->where.file, std::string_view("tests/checks/check_test.cpp"));
    // Every failure wrote its own report, in order.
    const std::string& reports = recorded.reports;
    std::size_t reports_written = 0;
    // Counts the reports by a phrase each one contains once. Searching on from one past the last
    // match keeps the loop from finding the same place again.
    for (std::size_t at = reports.find("panicked at '"); at != std::string::npos;
         at = reports.find("panicked at '", at + 1)) {
        ++reports_written;
    }
    // One report for each of the eleven checks in the body above, so a check added there changes
    // this number.
    EXPECT_EQ(reports_written, 11u) << reports;
    EXPECT_LT(reports.find("assertion failed: 1 > 2: second"), reports.find("`(left != right)`"));
    EXPECT_NE(reports.find(": last'"), std::string::npos) << reports;
}

TEST(Check, ContextLinesFollowTheReportOutermostFirstWhileTheirScopeLasts) {
    flatland::core::detail::set_current_thread_name("check::context");
    int row = 1;
    const std::string name = "grid";
    const auto failure = capture_failure([&] {
        // Two on one line are two contexts.
        // clang-format off
        FLATLAND_CONTEXT("table ", name); FLATLAND_CONTEXT("sheet ", 1);
        // clang-format on
        for (row = 1; row <= 3; ++row) {
            // Made anew in each round, so the context of row 1 is gone when row 2 fails. The parts
            // are joined without separators, giving `row 2 of 3`.
            FLATLAND_CONTEXT("row ", row, " of ", 3);
            // Holds for row 1 and fails for row 2, so the loop never gets to 3.
            FLATLAND_ASSERT(row < 2);
        }
    });
    ASSERT_TRUE(failure);
    // The context is not part of the message, which expected-failure texts and JUnit show.
    EXPECT_EQ(failure->message, "assertion failed: row < 2");
    EXPECT_THAT(failure->report,
                StartsWith("thread 'check::context' panicked at 'assertion failed: row < 2', " +
                           failure->file + ":" + std::to_string(failure->line) + ":" +
                           std::to_string(failure->column) +
                           "\ncontext: table grid\ncontext: sheet 1\ncontext: row 2 of 3\n"));

    // Once the scopes are left, reports carry no context.
    const auto later = capture_failure([] { FLATLAND_ASSERT(false); });
    ASSERT_TRUE(later);
    // The scopes above were left by a failure and not by reaching their end, so this also shows
    // that unwinding removes the contexts.
    EXPECT_EQ(later->report.find("context:"), std::string::npos) << later->report;
}

}  // namespace
