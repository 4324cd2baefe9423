// Checks whose operands refer into temporaries: an element of a returned vector, the value of
// a returned optional, a member of a returned struct. Every temporary must live until the check
// has compared and described its operands, or a failing check could pass, or read freed memory.
// Built at -O0 and at -O2, where a dangling reference shows differently.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <flatland/check.hpp>
#include <flatland/text_form.hpp>

#include "support/capture_failure.hpp"

namespace {

using flatland::testing::capture_failure;
using flatland::testing::capture_recorded;

// Long enough to live on the heap, so that a read after free shows as a wrong value.
std::vector<std::string> words() {
    return {"alpha alpha alpha alpha alpha", "beta beta beta beta beta beta"};
}

std::optional<std::string> token() { return "token token token token token"; }

struct Token {
    std::string name;
    int arity;
    bool operator==(const Token&) const = default;
};
void write_text_form(std::string& out, const Token& token) {
    flatland::core::RecordForm(out, "Token").field("name", token.name).field("arity", token.arity)
        .finish();
}

std::optional<Token> parse_token(std::string_view text) {
    const std::size_t at = text.find('@');
    return Token{std::string(text.substr(0, at)), std::stoi(std::string(text.substr(at + 1)))};
}

struct Measured {
    std::string label;
    std::vector<double> values;
};
Measured measured() { return {"sample sample sample sample", {0.5, 1.5, 2.5}}; }

const std::string alpha = "alpha alpha alpha alpha alpha";
const std::string token_text = "token token token token token";

TEST(OperandLifetime, PassingChecksSeeLiveTemporaries) {
    FLATLAND_ASSERT_EQ(words()[0], alpha);
    FLATLAND_ASSERT_EQ(alpha, words()[0]);
    FLATLAND_ASSERT_EQ(words()[0], std::string("alpha alpha alpha alpha alpha"));
    FLATLAND_ASSERT_EQ(token().value(), token_text);
    FLATLAND_ASSERT_EQ(*token(), token_text);
    FLATLAND_ASSERT_EQ(*parse_token("f@1"), (Token{"f", 1}));
    FLATLAND_ASSERT_EQ(parse_token("f@1")->name, "f");
    FLATLAND_ASSERT_EQ(measured().label, "sample sample sample sample");
    FLATLAND_ASSERT_NE(words()[0], words()[1]);
    FLATLAND_ASSERT_LT(words()[0], words()[1]);
    FLATLAND_ASSERT_GE(measured().values[2], measured().values[1]);
    FLATLAND_ASSERT_NEAR(measured().values[1], 1.5, 0.0);
    FLATLAND_EXPECT_EQ(words()[1], "beta beta beta beta beta beta");
}

std::string comparison(const std::string& symbol, const std::string& left,
                       const std::string& right) {
    return "assertion failed: `(left " + symbol + " right)`\n  left: `" + left +
           "`,\n right: `" + right + "`";
}

TEST(OperandLifetime, FailingChecksFailAndShowTheTemporariesValues) {
    struct Case {
        std::optional<flatland::testing::RaisedFailure> failure;
        std::string expected;
    };
    const Case cases[] = {
        {capture_failure([] { FLATLAND_ASSERT_EQ(words()[0], std::string("alpha")); }),
         comparison("==", "\"alpha alpha alpha alpha alpha\"", "\"alpha\"")},
        {capture_failure([] { FLATLAND_ASSERT_EQ(words()[1], words()[0]); }),
         comparison("==", "\"beta beta beta beta beta beta\"",
                    "\"alpha alpha alpha alpha alpha\"")},
        {capture_failure([] { FLATLAND_ASSERT_EQ(token().value(), "other"); }),
         comparison("==", "\"token token token token token\"", "\"other\"")},
        {capture_failure([] { FLATLAND_ASSERT_NE(*token(), *token()); }),
         comparison("!=", "\"token token token token token\"",
                    "\"token token token token token\"")},
        {capture_failure([] { FLATLAND_ASSERT_EQ(*parse_token("f@1"), (Token{"f", 2})); }),
         comparison("==", "Token { name: \"f\", arity: 1 }", "Token { name: \"f\", arity: 2 }")},
        {capture_failure([] { FLATLAND_ASSERT_EQ(measured().label, "label"); }),
         comparison("==", "\"sample sample sample sample\"", "\"label\"")},
        {capture_failure([] { FLATLAND_ASSERT_GT(measured().values[0], measured().values[2]); }),
         comparison(">", "0.5", "2.5")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        ASSERT_TRUE(c.failure);
        EXPECT_EQ(c.failure->message, c.expected);
    }

    const auto recorded =
        flatland::testing::capture_recorded([] { FLATLAND_EXPECT_EQ(words()[1], words()[0]); });
    ASSERT_TRUE(recorded.first);
    EXPECT_EQ(recorded.first->message,
              comparison("==", "\"beta beta beta beta beta beta\"",
                         "\"alpha alpha alpha alpha alpha\""));
}

// Each operand is evaluated once, the left one first, also when the check fails.
TEST(OperandLifetime, OperandsAreEvaluatedOnceLeftFirstWhenTheCheckFails) {
    std::string order;
    auto note = [&](char name) {
        order += name;
        return std::vector<int>{name};
    };
    const auto failure = capture_failure([&] { FLATLAND_ASSERT_EQ(note('l')[0], note('r')[0]); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(order, "lr");
    EXPECT_EQ(failure->message, comparison("==", "108", "114"));
}

}  // namespace
