/*
 * Runs terminfo templates through expand_terminfo_string and checks the text that comes back or
 * the error that is thrown. Two tables drive most of it: one pairs a template and its parameters
 * with the expected bytes, the other lists templates that must end in TerminfoExpansionError. The
 * last test passes a TerminfoStaticVariables object as a third argument and reuses it across
 * calls, to see which variables survive.
 */
#include "console/terminfo_expansion.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace flatland::harness::detail {
namespace {

// The parameters fill %p1, %p2 and so on in order, and one list may mix numbers with strings. The
// rejection table leaves expected empty and never reads it.
struct ExpansionCase {
    std::string text;
    std::vector<TerminfoValue> parameters;
    std::string expected;
};

const std::string esc = "\x1b";
// An else-if chain inside a single %? ... %;, with the escape prefix and the final m outside it.
// Colours below 8 give 3n, 8 to 15 give 9 followed by n-8, and the rest give 38;5;n. For 10 the
// first test fails, the second holds and 10-8 is 2, hence "92".
const std::string xterm_256_setaf =
    "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";

TEST(TerminfoExpansion, ExpandsEveryDirective) {
    using S = std::string;
    // Some rows combine several rules. In "%6.3d" with -7, the precision makes 007, the sign makes
    // -007 and the width adds two spaces. Division truncates toward zero, so -7 by 2 gives -3 and
    // remainder -1. %i adds one to the first two parameters but leaves a string alone. In
    // "$<%p1%d>" the delay comes from a parameter: it expands to $<3>, which is then dropped,
    // while "$<x>" holds no number and stays as text.
    const std::vector<ExpansionCase> cases = {
        // Output directives.
        {"a%%b", {}, "a%b"},
        {"%p1%c", {65}, "A"},
        {"%p1%c", {0}, S(1, '\0')},
        {"%p1%s", {S("abc")}, "abc"},
        {"%p1%d", {-42}, "-42"},
        {"%p1%d", {INT_MIN}, "-2147483648"},
        {"%p1%o", {8}, "10"},
        {"%p1%x", {255}, "ff"},
        {"%p1%X", {255}, "FF"},
        {"%p1%x", {-1}, "ffffffff"},
        // printf flags, width and precision.
        {"%p1%5d|", {42}, "   42|"},
        {"%p1%:-5d|", {42}, "42   |"},
        {"%p1%:+d", {42}, "+42"},
        {"%p1%:+d", {-42}, "-42"},
        {"%p1% d", {42}, " 42"},
        {"%p1%#x", {255}, "0xff"},
        {"%p1%#X", {255}, "0XFF"},
        {"%p1%#x", {0}, "0"},
        {"%p1%#o", {8}, "010"},
        {"%p1%.3d", {7}, "007"},
        {"%p1%6.3d", {-7}, "  -007"},
        {"%p1%03d", {7}, "007"},
        {"%p1%03d", {-7}, "-07"},
        {"%p1%.0d|", {0}, "|"},
        {"%p1%.2s", {S("abcdef")}, "ab"},
        {"%p1%5s", {S("ab")}, "   ab"},
        {"%p1%:-4s|", {S("ab")}, "ab  |"},
        // Parameters: the stack is last in, first out; missing ones are 0.
        {"%p2%p1%d%d", {1, 2}, "12"},
        {"%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
        {"%p3%d", {1}, "0"},
        {"%i%p1%d;%p2%d", {0, 9}, "1;10"},
        {"%i%p1%s%p2%d", {S("x"), 4}, "x5"},
        // Constants and variables.
        {"%'A'%d", {}, "65"},
        {"%{1234}%d", {}, "1234"},
        {"%p1%l%d", {S("hello")}, "5"},
        {"%p1%Pa%ga%ga%+%d", {5}, "10"},
        {"%p1%PZ%gZ%d", {6}, "6"},
        {"%gb%d%gB%d", {}, "00"},
        // Arithmetic wraps like a 32-bit int; division by zero gives 0.
        {"%{7}%{3}%+%d", {}, "10"},
        {"%{7}%{3}%-%d", {}, "4"},
        {"%{7}%{3}%*%d", {}, "21"},
        {"%{7}%{3}%/%d", {}, "2"},
        {"%{7}%{3}%m%d", {}, "1"},
        {"%p1%{2}%/%d %p1%{2}%m%d", {-7}, "-3 -1"},
        {"%{7}%{0}%/%d", {}, "0"},
        {"%{7}%{0}%m%d", {}, "0"},
        {"%p1%{1}%+%d", {INT_MAX}, "-2147483648"},
        {"%p1%p2%/%d", {INT_MIN, -1}, "-2147483648"},
        {"%p1%p2%m%d", {INT_MIN, -1}, "0"},
        // Bit and logical operators.
        {"%{12}%{10}%&%d", {}, "8"},
        {"%{12}%{10}%|%d", {}, "14"},
        {"%{12}%{10}%^%d", {}, "6"},
        {"%{0}%~%d", {}, "-1"},
        {"%{3}%{3}%=%d%{3}%{4}%=%d", {}, "10"},
        {"%{3}%{2}%>%d%{2}%{3}%>%d", {}, "10"},
        {"%{2}%{3}%<%d%{3}%{2}%<%d", {}, "10"},
        {"%{1}%{2}%A%d%{1}%{0}%A%d", {}, "10"},
        {"%{0}%{2}%O%d%{0}%{0}%O%d", {}, "10"},
        {"%{0}%!%d%{5}%!%d", {}, "10"},
        // Conditionals, with and without else, nested, and chained.
        {"%?%p1%tyes%eno%;", {1}, "yes"},
        {"%?%p1%tyes%eno%;", {0}, "no"},
        {"%?%p1%tX%;Y", {0}, "Y"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 1}, "A"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
        {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
        {xterm_256_setaf, {2}, esc + "[32m"},
        {xterm_256_setaf, {10}, esc + "[92m"},
        {xterm_256_setaf, {200}, esc + "[38;5;200m"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%e%p1%{3}%=%tc%ed%;", {3}, "c"},
        {"%?%p1%{1}%=%ta%e%p1%{2}%=%tb%e%p1%{3}%=%tc%ed%;", {4}, "d"},
        // Padding requests are delays, not text.
        {"\x1b[m\x0f$<2>", {}, "\x1b[m\x0f"},
        {"a$<5*/>b$<1.5>c$<.5*>", {}, "abc"},
        {"%p1%d$<%p1%d>", {3}, "3"},
        {"$<x>$<>$<5", {}, "$<x>$<>$<5"},
    };
    for (const auto& c : cases) {
        // Catching the error here keeps one rejected template from ending the whole test:
        // ADD_FAILURE records the row and the loop goes on.
        try {
            EXPECT_EQ(expand_terminfo_string(c.text, c.parameters), c.expected) << c.text;
        } catch (const TerminfoExpansionError& error) {
            ADD_FAILURE() << c.text << ": " << error.what();
        }
    }
}

TEST(TerminfoExpansion, RejectsMalformedStrings) {
    // A missing parameter reads as 0, but popping an empty stack is an error, so "%d" alone must
    // throw. The last row takes the then branch and still has to fail on %z in the else branch, so
    // skipped text is checked too. A second %e is valid only after another %t, as in the chains of
    // the table above.
    const std::vector<ExpansionCase> cases = {
        {"%", {}, ""},
        {"abc%", {}, ""},
        {"%z", {}, ""},
        {"%p", {}, ""},
        {"%p0", {}, ""},
        {"%pa", {}, ""},
        {"%P1", {}, ""},
        {"%g", {}, ""},
        {"%'a", {}, ""},
        {"%'ab'", {}, ""},
        {"%{", {}, ""},
        {"%{12", {}, ""},
        {"%{1a}", {}, ""},
        {"%{}", {}, ""},
        {"%{99999999999}", {}, ""},
        {"%:", {}, ""},
        {"%:5q", {}, ""},
        {"%5", {}, ""},
        {"%p1%99999d", {1}, ""},
        {"%p1%.99999d", {1}, ""},
        // Stack underflow.
        {"%d", {}, ""},
        {"%{1}%+%d", {}, ""},
        {"%c", {}, ""},
        {"%?%t%;", {}, ""},
        // Numbers and strings are not interchangeable.
        {"%p1%s", {1}, ""},
        {"%p1%d", {std::string("x")}, ""},
        {"%p1%l", {1}, ""},
        {"%p1%{1}%+", {std::string("x")}, ""},
        // Unbalanced conditionals, also in branches that are never run.
        {"%?%p1%tA", {1}, ""},
        {"%t", {}, ""},
        {"%e", {}, ""},
        {"%;", {}, ""},
        {"%?%p1%tA%tB%;", {1}, ""},
        {"%?%eA%;", {}, ""},
        {"%?%p1%tA%eB%eC%;", {1}, ""},
        {"%?%p1%tA%e%z%;", {1}, ""},
    };
    for (const auto& c : cases) {
        // Any other exception type also counts as a failure, and the template is printed because
        // the rows share this one statement.
        EXPECT_THROW(expand_terminfo_string(c.text, c.parameters), TerminfoExpansionError)
            << c.text;
    }
}

TEST(TerminfoExpansion, StaticVariablesOutliveOneExpansionAndDynamicOnesDoNot) {
    TerminfoStaticVariables terminal;
    // Each %P pops the value it stores, so %p1 is pushed twice to put 7 in both A and a. The call
    // is made for its effect on terminal; its result is not needed.
    expand_terminfo_string("%p1%PA%p1%Pa", {7}, terminal);
    EXPECT_EQ(expand_terminfo_string("%gA%d,%ga%d", {}, terminal), "7,0");

    // A fresh object reads A as 0 although 7 was stored through the first one: static variables
    // belong to the object passed in, not to the process.
    TerminfoStaticVariables other_terminal;
    EXPECT_EQ(expand_terminfo_string("%gA%d", {}, other_terminal), "0");
}

}  // namespace
}  // namespace flatland::harness::detail
