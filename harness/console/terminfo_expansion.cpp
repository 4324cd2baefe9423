/*
 * Expands a terminal capability string in three stages. Parser turns the text into a flat list of
 * operations and fills in the jump targets, Machine runs that list on a value stack while
 * collecting output, and a last pass drops the delay markers. Syntax errors therefore surface
 * before anything runs, whereas stack underflow and type mismatches surface only on the path
 * taken. Literals are views into the caller's text, which must outlive the run. Upper-case
 * variables live in storage the caller supplies, so they can carry over between expansions.
 */
#include "console/terminfo_expansion.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace flatland::harness::detail {

namespace {

// Widths and precisions beyond this are not terminal control but a way to make huge output.
constexpr int max_field_size = 4096;
// One slot for each of %p1 to %p9.
constexpr std::size_t max_parameters = 9;

// An absent precision differs from a precision of 0: the former leaves the digits alone, the
// latter prints nothing for the value 0.
struct FormatSpec {
    bool left_align = false;
    bool plus_sign = false;
    bool space_sign = false;
    bool alternate = false;
    bool zero_pad = false;
    int width = 0;
    std::optional<int> precision;
    char conversion = 'd';  // one of d o x X s
};

enum class OpKind {
    Literal,
    Char,
    Format,
    PushParameter,
    SetVariable,
    GetVariable,
    PushNumber,
    PushCharacter,
    StringLength,
    Binary,
    LogicalNot,
    Complement,
    Increment,
    If,
    Then,
    Else,
    EndIf,
};

// The kind decides which other fields mean anything. The number field serves both PushNumber and
// PushCharacter, and literal does not own its characters.
struct Op {
    OpKind kind;
    std::string_view literal{};
    char symbol = 0;  // operator, variable name or parameter digit
    int number = 0;
    FormatSpec format{};
    std::size_t jump = 0;  // for Then and Else: where execution continues when skipping
};

[[noreturn]] void malformed(std::string_view why) {
    throw TerminfoExpansionError("malformed terminal capability string: " + std::string(why));
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_variable_name(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Parses the program once so that syntax errors are found whatever branch runs, and links
// every %t and %e to the place execution skips to.
class Parser {
  public:
    // Meant for a single parse() call, which moves the finished operations out of the object.
    explicit Parser(std::string_view text) : text_(text) {}

    std::vector<Op> parse() {
        while (position_ < text_.size()) {
            // For "ab%d" the first round finds the percent at 2 and stores the literal "ab"; the
            // second finds it at the current position and parses a directive. When no percent is
            // left, npos differs from position_, so the remaining text becomes one last literal.
            const std::size_t percent = text_.find('%', position_);
            if (percent != position_) {
                const std::size_t end = percent == std::string_view::npos ? text_.size() : percent;
                ops_.push_back(Op{OpKind::Literal, text_.substr(position_, end - position_)});
                position_ = end;
                continue;
            }
            ++position_;
            parse_directive();
        }
        if (!open_conditionals_.empty()) {
            malformed("%? without %;");
        }
        return std::move(ops_);
    }

  private:
    // One record per nesting level. pending_then is the index of a %t still waiting for its %e or
    // %;, and elses collects every %e of an if/else-if chain, since all of them skip to the same
    // end.
    struct OpenConditional {
        std::optional<std::size_t> pending_then;
        std::vector<std::size_t> elses;
    };

    // Reads one character or throws, so directive parsing cannot run off the end of the text. The
    // argument names the unfinished construct for the message.
    char next(std::string_view what) {
        if (position_ >= text_.size()) {
            malformed(std::string("unterminated ") + std::string(what));
        }
        return text_[position_++];
    }

    // Entered with position_ just past the '%'. Each case consumes the whole directive, so the
    // loop in parse() resumes on the text that follows it.
    void parse_directive() {
        const char c = next("%");
        switch (c) {
            case '%':
                ops_.push_back(Op{OpKind::Literal, "%"});
                return;
            case 'c':
                ops_.push_back(Op{OpKind::Char});
                return;
            case 'd':
            case 'o':
            case 'x':
            case 'X':
            case 's': {
                Op op{OpKind::Format};
                op.format.conversion = c;
                ops_.push_back(op);
                return;
            }
            // The colon lets '-' and '+' act as flags, because directly after the percent they are
            // arithmetic: "%:-5d" left-aligns in five columns, while "%-" subtracts.
            case ':':
                parse_format(next("%:"));
                return;
            case '#':
            case ' ':
            case '.':
            case '0':
            case '1':
            case '2':
            case '3':
            case '4':
            case '5':
            case '6':
            case '7':
            case '8':
            case '9':
                parse_format(c);
                return;
            case 'p': {
                const char digit = next("%p");
                if (digit < '1' || digit > '9') {
                    malformed("%p needs a digit 1 to 9");
                }
                ops_.push_back(Op{OpKind::PushParameter, {}, digit});
                return;
            }
            case 'P':
            case 'g': {
                const char name = next("%P or %g");
                if (!is_variable_name(name)) {
                    malformed("variable names are letters");
                }
                ops_.push_back(Op{c == 'P' ? OpKind::SetVariable : OpKind::GetVariable, {}, name});
                return;
            }
            case '\'': {
                const char character = next("%'");
                if (next("%'") != '\'') {
                    malformed("%' needs one character and a closing quote");
                }
                Op op{OpKind::PushCharacter};
                // Going through unsigned char keeps bytes above 127 positive; %'A' pushes 65.
                op.number = static_cast<unsigned char>(character);
                ops_.push_back(op);
                return;
            }
            case '{':
                parse_number_constant();
                return;
            case 'l':
                ops_.push_back(Op{OpKind::StringLength});
                return;
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '>':
            case '<':
            case 'A':
            case 'O':
                ops_.push_back(Op{OpKind::Binary, {}, c});
                return;
            case '!':
                ops_.push_back(Op{OpKind::LogicalNot});
                return;
            case '~':
                ops_.push_back(Op{OpKind::Complement});
                return;
            case 'i':
                ops_.push_back(Op{OpKind::Increment});
                return;
            case '?':
                open_conditionals_.emplace_back();
                ops_.push_back(Op{OpKind::If});
                return;
            case 't':
                parse_then();
                return;
            case 'e':
                parse_else();
                return;
            case ';':
                parse_end_if();
                return;
            default:
                malformed(std::string("unknown directive %") + c);
        }
    }

    // Having no digits gives 0, so "%.d" has precision 0. The limit is tested after each digit,
    // which means value is at most 4096 before the next multiplication and cannot overflow however
    // long the digits run.
    int parse_field_size() {
        long long value = 0;
        while (position_ < text_.size() && is_digit(text_[position_])) {
            value = value * 10 + (text_[position_++] - '0');
            if (value > max_field_size) {
                malformed("field width or precision too large");
            }
        }
        return static_cast<int>(value);
    }

    // The directive after "%" (and after an optional ":"), starting at `first`.
    void parse_format(char first) {
        FormatSpec spec;
        char c = first;
        // Flags may come in any order and may repeat. The loop leaves c on the first character
        // that is not a flag: in "%05d" the '0' sets zero_pad and the '5' ends the loop.
        for (;; c = next("format")) {
            if (c == '-') {
                spec.left_align = true;
            } else if (c == '+') {
                spec.plus_sign = true;
            } else if (c == ' ') {
                spec.space_sign = true;
            } else if (c == '#') {
                spec.alternate = true;
            } else if (c == '0') {
                spec.zero_pad = true;
            } else {
                break;
            }
        }
        if (is_digit(c)) {
            // Steps back over the digit already held in c, so that parse_field_size reads the
            // width from its first digit.
            --position_;
            spec.width = parse_field_size();
            c = next("format");
        }
        if (c == '.') {
            spec.precision = parse_field_size();
            c = next("format");
        }
        if (c != 'd' && c != 'o' && c != 'x' && c != 'X' && c != 's') {
            malformed("format directive must end in d, o, x, X or s");
        }
        spec.conversion = c;
        Op op{OpKind::Format};
        op.format = spec;
        ops_.push_back(op);
    }

    void parse_number_constant() {
        long long value = 0;
        bool any_digit = false;
        for (char c = next("%{"); c != '}'; c = next("%{")) {
            if (!is_digit(c)) {
                malformed("%{ holds decimal digits only");
            }
            any_digit = true;
            value = value * 10 + (c - '0');
            // Testing inside the loop keeps the long long from overflowing on a long run of
            // digits. A minus sign is not a digit and is refused above, so a constant is never
            // negative.
            if (value > std::numeric_limits<int>::max()) {
                malformed("%{ constant out of range");
            }
        }
        if (!any_digit) {
            malformed("empty %{}");
        }
        Op op{OpKind::PushNumber};
        op.number = static_cast<int>(value);
        ops_.push_back(op);
    }

    // The reference points into open_conditionals_, so it must not be used after a record is
    // pushed or popped.
    OpenConditional& innermost(std::string_view directive) {
        if (open_conditionals_.empty()) {
            malformed(std::string(directive) + " outside %? ... %;");
        }
        return open_conditionals_.back();
    }

    void parse_then() {
        auto& conditional = innermost("%t");
        if (conditional.pending_then) {
            malformed("%t twice without %e");
        }
        // Stores the index the operation is about to get. An index stays valid when ops_ grows and
        // reallocates, where a pointer would not.
        conditional.pending_then = ops_.size();
        ops_.push_back(Op{OpKind::Then});
    }

    // For "%?%p1%tA%eB%;" the operations are 0 If, 1 PushParameter, 2 Then, 3 literal A, 4 Else, 5
    // literal B, 6 EndIf. Here the Then at 2 gets jump 4 + 1 = 5, and %; later gives the Else at 4
    // jump 6.
    void parse_else() {
        auto& conditional = innermost("%e");
        if (!conditional.pending_then) {
            malformed("%e without %t");
        }
        // A false condition continues right after the %e: the else part or the next test.
        ops_[*conditional.pending_then].jump = ops_.size() + 1;
        // Clearing this allows another %t in the same conditional, which is how "%e test %t" forms
        // an else-if.
        conditional.pending_then.reset();
        conditional.elses.push_back(ops_.size());
        ops_.push_back(Op{OpKind::Else});
    }

    void parse_end_if() {
        auto& conditional = innermost("%;");
        const std::size_t end = ops_.size();
        // A %t still pending has no else part after it, so a false condition skips straight to the
        // end. The jump target is the EndIf pushed below, so it always lies inside the list.
        if (conditional.pending_then) {
            ops_[*conditional.pending_then].jump = end;
        }
        for (const std::size_t index : conditional.elses) {
            ops_[index].jump = end;
        }
        open_conditionals_.pop_back();
        ops_.push_back(Op{OpKind::EndIf});
    }

    std::string_view text_;
    std::size_t position_ = 0;
    std::vector<Op> ops_;
    std::vector<OpenConditional> open_conditionals_;
};

// Wrapping 32-bit arithmetic, as the terminal's own int would do, without undefined overflow.
int wrap(std::int64_t value) {
    return static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// Working in 64 bits keeps the extreme cases defined: -2147483648 / -1 is 2147483648 there and
// wraps back to -2147483648. Division and remainder by zero give 0 instead of trapping.
int apply_binary(char op, int left, int right) {
    const std::int64_t a = left;
    const std::int64_t b = right;
    switch (op) {
        case '+':
            return wrap(a + b);
        case '-':
            return wrap(a - b);
        case '*':
            return wrap(a * b);
        case '/':
            return b == 0 ? 0 : wrap(a / b);
        case 'm':
            return b == 0 ? 0 : wrap(a % b);
        case '&':
            return left & right;
        case '|':
            return left | right;
        case '^':
            return left ^ right;
        case '=':
            return left == right;
        case '>':
            return left > right;
        case '<':
            return left < right;
        case 'A':
            return left != 0 && right != 0;
        case 'O':
            return left != 0 || right != 0;
        default:
            return 0;  // not produced by the parser
    }
}

std::string digits_in_base(std::uint32_t value, unsigned base, bool upper_case) {
    const char* const symbols = upper_case ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string digits;
    // The do loop makes 0 come out as "0" rather than as nothing. Digits appear lowest first and
    // are therefore inserted at the front.
    do {
        digits.insert(digits.begin(), symbols[value % base]);
        value /= base;
    } while (value != 0);
    return digits;
}

// Spaces go outside the prefix but zeros go between prefix and body: -5 in width 4 is "  -5", or
// "-005" with zero_pad. Left alignment, a precision or a string conversion turns zero filling off.
// A body wider than the field is never cut here.
void append_padded(std::string& out, const FormatSpec& spec, std::string_view prefix,
                   std::string_view body) {
    const std::size_t length = prefix.size() + body.size();
    const std::size_t width = static_cast<std::size_t>(spec.width);
    const std::size_t padding = width > length ? width - length : 0;
    const bool zero_fill =
        spec.zero_pad && !spec.left_align && !spec.precision && spec.conversion != 's';
    if (!spec.left_align && !zero_fill) {
        out.append(padding, ' ');
    }
    out += prefix;
    if (zero_fill) {
        out.append(padding, '0');
    }
    out += body;
    if (spec.left_align) {
        out.append(padding, ' ');
    }
}

void append_number(std::string& out, const FormatSpec& spec, int value) {
    std::string digits;
    std::string prefix;
    if (spec.conversion == 'd') {
        // Negating in 64 bits keeps the most negative int defined. The other bases print the two's
        // complement bits instead, so -1 as x gives ffffffff.
        const std::int64_t wide = value;
        digits = digits_in_base(static_cast<std::uint32_t>(wide < 0 ? -wide : wide), 10, false);
        if (value < 0) {
            prefix = "-";
        } else if (spec.plus_sign) {
            prefix = "+";
        } else if (spec.space_sign) {
            prefix = " ";
        }
    } else {
        const unsigned base = spec.conversion == 'o' ? 8 : 16;
        digits = digits_in_base(static_cast<std::uint32_t>(value), base, spec.conversion == 'X');
    }
    // Precision is a minimum digit count: 5 with precision 3 becomes 005.
    if (spec.precision) {
        if (*spec.precision == 0 && value == 0) {
            digits.clear();
        }
        const auto precision = static_cast<std::size_t>(*spec.precision);
        if (digits.size() < precision) {
            digits.insert(0, precision - digits.size(), '0');
        }
    }
    // This must follow the precision step, because octal adds its leading 0 only if zero filling
    // has not already supplied one. With precision 0 the value 0 has no digits left, and %#.0o
    // still prints "0".
    if (spec.alternate) {
        if (spec.conversion == 'o' && (digits.empty() || digits.front() != '0')) {
            digits.insert(digits.begin(), '0');
        } else if (spec.conversion == 'x' && value != 0) {
            prefix = "0x";
        } else if (spec.conversion == 'X' && value != 0) {
            prefix = "0X";
        }
    }
    append_padded(out, spec, prefix, digits);
}

void append_string(std::string& out, const FormatSpec& spec, std::string_view value) {
    // For strings the precision is a maximum: "abcd" with precision 2 becomes "ab", and the width
    // is then applied to those two characters.
    if (spec.precision && value.size() > static_cast<std::size_t>(*spec.precision)) {
        value = value.substr(0, static_cast<std::size_t>(*spec.precision));
    }
    append_padded(out, spec, {}, value);
}

// Runs one parsed program, once. Parameters are copied, so %i does not change the caller's vector,
// whereas the static variables are held by reference and must outlive the machine. Parameters
// beyond the ninth are ignored, and missing ones keep the default TerminfoValue.
class Machine {
  public:
    Machine(const std::vector<TerminfoValue>& parameters, TerminfoStaticVariables& statics)
        : statics_(statics) {
        for (std::size_t i = 0; i < parameters.size() && i < max_parameters; ++i) {
            parameters_[i] = parameters[i];
        }
    }

    std::string run(const std::vector<Op>& ops) {
        std::size_t index = 0;
        while (index < ops.size()) {
            const Op& op = ops[index];
            // Advancing before the switch lets Then and Else simply overwrite index with their
            // absolute target.
            ++index;
            switch (op.kind) {
                case OpKind::Literal:
                    out_ += op.literal;
                    break;
                case OpKind::Char:
                    // Only the low eight bits survive, and a 0 appends a real NUL byte to the
                    // output.
                    out_ += static_cast<char>(pop_number());
                    break;
                case OpKind::Format:
                    if (op.format.conversion == 's') {
                        append_string(out_, op.format, pop_string());
                    } else {
                        append_number(out_, op.format, pop_number());
                    }
                    break;
                case OpKind::PushParameter:
                    // The parser has restricted the digit to 1 through 9, so the index is 0 to 8.
                    stack_.push_back(parameters_[static_cast<std::size_t>(op.symbol - '1')]);
                    break;
                case OpKind::SetVariable:
                    variable(op.symbol) = pop();
                    break;
                case OpKind::GetVariable:
                    stack_.push_back(variable(op.symbol));
                    break;
                case OpKind::PushNumber:
                case OpKind::PushCharacter:
                    stack_.emplace_back(op.number);
                    break;
                case OpKind::StringLength: {
                    const auto length = pop_string().size();
                    stack_.emplace_back(static_cast<int>(length));
                    break;
                }
                case OpKind::Binary: {
                    // The right operand was pushed last and so comes off first: with parameter 9,
                    // "%p1%{8}%-" computes 9 - 8 = 1.
                    const int right = pop_number();
                    const int left = pop_number();
                    stack_.emplace_back(apply_binary(op.symbol, left, right));
                    break;
                }
                case OpKind::LogicalNot:
                    stack_.emplace_back(pop_number() == 0 ? 1 : 0);
                    break;
                case OpKind::Complement:
                    stack_.emplace_back(~pop_number());
                    break;
                case OpKind::Increment:
                    increment_first_two_parameters();
                    break;
                case OpKind::Then:
                    // The test value is consumed whichever way it goes. Non-zero falls through
                    // into the branch, zero moves to the else part or the end.
                    if (pop_number() == 0) {
                        index = op.jump;
                    }
                    break;
                case OpKind::Else:
                    // Reached only at the end of a branch that ran: skip the rest.
                    index = op.jump;
                    break;
                case OpKind::If:
                case OpKind::EndIf:
                    break;
            }
        }
        // Values still on the stack at this point are simply discarded.
        return std::move(out_);
    }

  private:
    TerminfoValue pop() {
        if (stack_.empty()) {
            malformed("stack underflow");
        }
        TerminfoValue value = std::move(stack_.back());
        stack_.pop_back();
        return value;
    }

    // Types are not converted: a string here throws, even if it holds digits. pop_string is
    // equally strict about numbers.
    int pop_number() {
        const TerminfoValue value = pop();
        if (const int* number = std::get_if<int>(&value)) {
            return *number;
        }
        malformed("a string used as a number");
    }

    std::string pop_string() {
        TerminfoValue value = pop();
        if (std::string* text = std::get_if<std::string>(&value)) {
            return std::move(*text);
        }
        malformed("a number used as a string");
    }

    // Lower-case names use this machine's own array and last for one expansion, while upper-case
    // names reach the caller's storage. The parser admits only letters, so the second index stays
    // within 0 to 25.
    TerminfoValue& variable(char name) {
        if (name >= 'A' && name <= 'Z') {
            return statics_.values[static_cast<std::size_t>(name - 'A')];
        }
        return dynamic_[static_cast<std::size_t>(name - 'a')];
    }

    // Turns zero-based positions into one-based ones: 4 and 9 become 5 and 10 for later %p1 and
    // %p2. Copies already on the stack keep their old value, and string parameters are left alone.
    void increment_first_two_parameters() {
        for (std::size_t i = 0; i < 2; ++i) {
            if (int* number = std::get_if<int>(&parameters_[i])) {
                *number = wrap(std::int64_t{*number} + 1);
            }
        }
    }

    std::array<TerminfoValue, max_parameters> parameters_{};
    std::array<TerminfoValue, 26> dynamic_{};
    TerminfoStaticVariables& statics_;
    std::vector<TerminfoValue> stack_;
    std::string out_;
};

// "$<" digits ["." digits] then any of "*" and "/", then ">"; returns the length matched.
std::size_t padding_length(std::string_view text, std::size_t start) {
    if (text.substr(start, 2) != "$<") {
        return 0;
    }
    std::size_t i = start + 2;
    bool any_digit = false;
    while (i < text.size() && is_digit(text[i])) {
        any_digit = true;
        ++i;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            any_digit = true;
            ++i;
        }
    }
    while (i < text.size() && (text[i] == '*' || text[i] == '/')) {
        ++i;
    }
    // Something like "$<>" or an unclosed "$<5" is not a delay marker; returning 0 keeps it as
    // ordinary text.
    if (!any_digit || i >= text.size() || text[i] != '>') {
        return 0;
    }
    return i + 1 - start;
}

}  // namespace

std::string remove_terminfo_padding(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        // A length of 0 means no marker starts here, so one character is copied. Either way i
        // moves forward, and "ab$<5>c" comes out as "abc".
        if (const std::size_t skip = padding_length(text, i)) {
            i += skip;
        } else {
            out += text[i++];
        }
    }
    return out;
}

// Padding is removed after the run, so a marker whose digits are themselves computed, as in
// "$<%p1%d>", is recognised as well. If the run throws, static variables it had already set keep
// their new values.
std::string expand_terminfo_string(std::string_view text,
                                   const std::vector<TerminfoValue>& parameters,
                                   TerminfoStaticVariables& static_variables) {
    const std::vector<Op> ops = Parser(text).parse();
    return remove_terminfo_padding(Machine(parameters, static_variables).run(ops));
}

// With fresh static variables on each call, %PA and %gA work together within one string but
// nothing carries over to the next.
std::string expand_terminfo_string(std::string_view text,
                                   const std::vector<TerminfoValue>& parameters) {
    TerminfoStaticVariables static_variables;
    return expand_terminfo_string(text, parameters, static_variables);
}

}  // namespace flatland::harness::detail
