// Text forms of values as failed checks show them.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <flatland/optional_ref.hpp>
#include <flatland/text_form.hpp>

#include "support/capture_failure.hpp"

namespace {

using flatland::core::OptionalRef;
using flatland::core::text_form;

// Needs no operator== here, as its values are only turned into text.
struct Point {
    std::int64_t x;
    std::int64_t y;
};
void write_text_form(std::string& out, const Point& p) {
    // Each field call returns something the next can be chained to; the separators and closing
    // brace are not written by hand.
    flatland::core::RecordForm(out, "Point").field("x", p.x).field("y", p.y).finish();
}

struct Unit {};
void write_text_form(std::string& out, const Unit&) {
    // Skipping field altogether must not leave an empty pair of braces behind.
    flatland::core::RecordForm(out, "Unit").finish();
}

TEST(TextForm, BuiltInForms) {
    int value = 1337;
    const int* absent = nullptr;
    (void)absent;
    EXPECT_EQ(text_form(0), "0");
    EXPECT_EQ(text_form(-42), "-42");
    EXPECT_EQ(text_form(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808");
    // The largest 64-bit value, 2^64 - 1, fits only an unsigned type, so signedness has to survive
    // up to the printing of digits.
    EXPECT_EQ(text_form(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    EXPECT_EQ(text_form(std::uint8_t{255}), "255");
    EXPECT_EQ(text_form(true), "true");
    // 0.5 is exact in binary, so the expected text does not depend on rounding.
    EXPECT_EQ(text_form(0.5f), "0.5");
    EXPECT_EQ(text_form(std::optional<int>(1337)), "Some(1337)");
    EXPECT_EQ(text_form(std::optional<int>()), "None");
    EXPECT_EQ(text_form(std::nullopt), "None");
    // Shows the referenced int in the same wrapper as an optional; the address does not appear.
    EXPECT_EQ(text_form(OptionalRef<int>(value)), "Some(1337)");
    EXPECT_EQ(text_form(OptionalRef<const int>()), "None");
    // The wrapper is applied once per level, so an empty optional inside a full one stays visible.
    EXPECT_EQ(text_form(std::optional<std::optional<int>>(std::optional<int>())), "Some(None)");
    EXPECT_EQ(text_form(std::string("a\"b\\c\n\x1b")), "\"a\\\"b\\\\c\\n\\u{1b}\"");
}

TEST(TextForm, RecordsListTheirFieldsInOrder) {
    EXPECT_EQ(text_form(Point{1, -2}), "Point { x: 1, y: -2 }");
    EXPECT_EQ(text_form(Unit{}), "Unit");
    // The record's own form is used inside the built-in one, with no change to its braces.
    EXPECT_EQ(text_form(std::optional<Point>(Point{3, 4})), "Some(Point { x: 3, y: 4 })");
}

TEST(OptionalRefTest, ComparesValuesNotAddresses) {
    int a = 5;
    int b = 5;
    int c = 6;
    // Equal contents in two different variables: identity plays no part in the comparison.
    EXPECT_EQ(OptionalRef<int>(a), OptionalRef<int>(b));
    EXPECT_NE(OptionalRef<int>(a), OptionalRef<int>(c));
    // A present value differs from an absent one whatever it holds.
    EXPECT_NE(OptionalRef<int>(a), OptionalRef<int>());
    EXPECT_EQ(OptionalRef<int>(), OptionalRef<const int>());
    EXPECT_EQ(OptionalRef<int>(a), std::optional<int>(5));
    EXPECT_NE(OptionalRef<int>(), std::optional<int>(5));
    EXPECT_EQ(OptionalRef<int>(), std::nullopt);
}

TEST(OptionalRefTest, UnwrappingAnAbsentValueFails) {
    int value = 9;
    // Taking the address works only on an lvalue, so this also requires the macro to give back a
    // reference, here to value.
    EXPECT_EQ(&FLATLAND_UNWRAP(OptionalRef<int>(value)), &value);
    const auto failure =
        flatland::testing::capture_failure([] { (void)FLATLAND_UNWRAP(std::optional<int>()); });
    // Stops here if nothing was captured, since the lines below read through the optional.
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, flatland::core::absent_value_message);
    // A result of 0 from this anchored search means that the reported column is where the macro
    // call begins, not somewhere inside it.
    EXPECT_EQ(
        flatland::testing::source_at(*failure).rfind("FLATLAND_UNWRAP(std::optional<int>())", 0),
        0u);
}

}  // namespace
