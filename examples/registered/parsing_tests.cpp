// Tests that register themselves: each is named by the namespaces around it and its own name,
// parsing::digits::tests::reads_one_digit and so on, and a test for each case of a table.

#include <string_view>

#include <flatland/check.hpp>
#include <flatland/test_registration.hpp>

namespace parsing::digits::tests {

namespace {

int digit_value(char digit) {
    return digit - '0';
}

}  // namespace

FLATLAND_TEST(reads_one_digit) {
    FLATLAND_ASSERT_EQ(digit_value('7'), 7);
}

FLATLAND_TEST(reads_every_digit) {
    constexpr std::string_view digits = "0123456789";
    for (int value = 0; value < 10; ++value) {
        FLATLAND_ASSERT_EQ(digit_value(digits[value]), value);
    }
}

// Passes only by failing: a letter is no digit.
FLATLAND_TEST_WITH(
    rejects_a_letter,
    {.expected_failure = flatland::harness::ExpectedFailure::with_message("assertion failed")}) {
    const int value = digit_value('x');
    FLATLAND_ASSERT(value >= 0 && value <= 9);
}

// One test per case, named by its label: parsing::digits::tests::reads::zero, ...::nine.
struct DigitCase {
    const char* label;
    char digit;
    int value;
};

constexpr DigitCase digit_cases[] = {{"zero", '0', 0}, {"nine", '9', 9}};

FLATLAND_TEST_CASES(reads, digit_cases, each) {
    FLATLAND_ASSERT_EQ(digit_value(each.digit), each.value);
}

}  // namespace parsing::digits::tests
