#pragma once

// Expansion of terminfo parameterised strings (the "%" language of setaf, sgr and friends):
// parameters %p1 to %p9, a value stack, variables, arithmetic, printf-style output and
// %? %t %e %; conditionals. Padding requests ("$<5>", "$<2*/>") are delays for slow
// terminals, not text, and are removed from the result.

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace flatland::harness::detail {

// A parameter or stack value: a number or a string.
using TerminfoValue = std::variant<int, std::string>;

// The static variables A to Z keep their values from one expansion to the next on the same
// terminal; the dynamic ones (a to z) start at 0 in every expansion.
struct TerminfoStaticVariables {
    std::array<TerminfoValue, 26> values{};
};

// A malformed capability string: unknown or unterminated "%" directive, unbalanced
// conditional, stack underflow, or a number used as a string (or the reverse).
class TerminfoExpansionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws TerminfoExpansionError for a malformed string. Parameters after the ninth are
// ignored; missing ones are 0.
std::string expand_terminfo_string(std::string_view text,
                                   const std::vector<TerminfoValue>& parameters,
                                   TerminfoStaticVariables& static_variables);

std::string expand_terminfo_string(std::string_view text,
                                   const std::vector<TerminfoValue>& parameters = {});

// The text without its padding requests.
std::string remove_terminfo_padding(std::string_view text);

}  // namespace flatland::harness::detail
