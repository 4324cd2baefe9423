#include <algorithm>
#include <iterator>

#include <flatland/text_form.hpp>

namespace flatland::core {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// `\x{e9}` or `\u{1b}`: the value in hex without leading zeros.
void append_hex_escape(std::string& out, char kind, std::uint32_t value) {
    out += '\\';
    out += kind;
    out += '{';
    int shift = 28;
    while (shift > 0 && (value >> shift) == 0) {
        shift -= 4;
    }
    for (; shift >= 0; shift -= 4) {
        out += hex_digits[(value >> shift) & 0xf];
    }
    out += '}';
}

// Escapes for quotes, backslashes and control characters; false for anything else.
bool append_escaped(std::string& out, std::uint32_t code) {
    switch (code) {
        case '"':
            out += "\\\"";
            return true;
        case '\'':
            out += "\\'";
            return true;
        case '\\':
            out += "\\\\";
            return true;
        case '\n':
            out += "\\n";
            return true;
        case '\r':
            out += "\\r";
            return true;
        case '\t':
            out += "\\t";
            return true;
        case '\0':
            out += "\\0";
            return true;
        default:
            if (code < 0x20 || code == 0x7f) {
                append_hex_escape(out, 'u', code);
                return true;
            }
            return false;
    }
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code & 0x3f));
    }
}

bool is_surrogate(std::uint32_t unit) { return unit >= 0xd800 && unit <= 0xdfff; }

// A code unit that is not a character of its encoding (a lone surrogate, a value past
// U+10FFFF) is shown as `\x{...}`, as a byte that is not text would be.
void append_code_point(std::string& out, std::uint32_t code) {
    if (append_escaped(out, code)) {
        return;
    }
    if (is_surrogate(code) || code > 0x10ffff) {
        append_hex_escape(out, 'x', code);
    } else {
        append_utf8(out, static_cast<char32_t>(code));
    }
}

template <class Unit>
void append_quoted_utf16(std::string& out, std::string_view prefix,
                         std::basic_string_view<Unit> text) {
    out += prefix;
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.size()) {
            const auto next = static_cast<std::uint32_t>(text[i + 1]);
            if (next >= 0xdc00 && next <= 0xdfff) {
                append_code_point(out, 0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00));
                ++i;
                continue;
            }
        }
        append_code_point(out, unit);
    }
    out += '"';
}

template <class Unit>
void append_quoted_utf32(std::string& out, std::string_view prefix,
                         std::basic_string_view<Unit> text) {
    out += prefix;
    out += '"';
    for (const Unit unit : text) {
        append_code_point(out, static_cast<std::uint32_t>(unit));
    }
    out += '"';
}

struct DurationUnit {
    std::intmax_t num;
    std::intmax_t den;
    std::string_view suffix;
};

constexpr DurationUnit duration_units[] = {
    {1, 1'000'000'000'000'000'000, "as"},
    {1, 1'000'000'000'000'000, "fs"},
    {1, 1'000'000'000'000, "ps"},
    {1, 1'000'000'000, "ns"},
    {1, 1'000'000, "us"},
    {1, 1'000, "ms"},
    {1, 100, "cs"},
    {1, 10, "ds"},
    {1, 1, "s"},
    {10, 1, "das"},
    {100, 1, "hs"},
    {1'000, 1, "ks"},
    {1'000'000, 1, "Ms"},
    {1'000'000'000, 1, "Gs"},
    {1'000'000'000'000, 1, "Ts"},
    {1'000'000'000'000'000, 1, "Ps"},
    {1'000'000'000'000'000'000, 1, "Es"},
    {60, 1, "min"},
    {3'600, 1, "h"},
    {86'400, 1, "d"},
};

bool is_word_char(char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t word_end(std::string_view text, std::size_t at) {
    while (at < text.size() && is_word_char(text[at])) {
        ++at;
    }
    return at;
}

bool is_opening(char c) {
    return c == '<' || c == '(' || c == '[' || c == '{';
}
bool is_closing(char c) {
    return c == '>' || c == ')' || c == ']' || c == '}';
}

// Past the bracket that closes the one at `open`.
std::size_t group_end(std::string_view text, std::size_t open) {
    int depth = 0;
    for (std::size_t at = open; at < text.size(); ++at) {
        if (is_opening(text[at])) {
            ++depth;
        } else if (is_closing(text[at]) && --depth == 0) {
            return at + 1;
        }
    }
    return text.size();
}

// Removes the scope that ends `out` (`app`, `Outer<int>`, `f()`, `<lambda>` before a `::`), up
// to the space or bracket before it.
void drop_scope(std::string& out) {
    while (!out.empty()) {
        if (is_word_char(out.back())) {
            while (!out.empty() && is_word_char(out.back())) {
                out.pop_back();
            }
        } else if (is_closing(out.back())) {
            int depth = 0;
            do {
                if (is_closing(out.back())) {
                    ++depth;
                } else if (is_opening(out.back())) {
                    --depth;
                }
                out.pop_back();
            } while (depth > 0 && !out.empty());
        } else {
            return;
        }
    }
}

// Past the standard library's default template arguments that start at `at` and end an
// argument list, or `at` itself when anything else follows them. g++ spells them out for some
// arguments of variadic templates (`Box<std::vector<int, std::allocator<int> > >`), clang++ never.
std::size_t skip_default_arguments(std::string_view name, std::size_t at) {
    static constexpr std::string_view defaults[] = {
        ", std::char_traits<", ", std::allocator<", ", std::less<",
        ", std::equal_to<",    ", std::hash<",      ", std::default_delete<",
    };
    std::size_t end = at;
    while (true) {
        const std::string_view rest = name.substr(end);
        const auto found =
            std::find_if(std::begin(defaults), std::end(defaults),
                         [&](std::string_view start) { return rest.starts_with(start); });
        if (found == std::end(defaults)) {
            break;
        }
        end = group_end(name, end + found->size() - 1);
    }
    while (end < name.size() && name[end] == ' ') {
        ++end;
    }
    return end > at && end < name.size() && name[end] == '>' ? end : at;
}

// The first half of what g++ and clang++ spell differently, spelt one way: no scopes
// (`std::vector<app::Item>` reads `vector<Item>`), which also removes their different anonymous
// and inline namespaces; no suffixes on integer arguments (`3U` reads 3); lambdas and unnamed
// types as `<lambda>` and `<unnamed enum>`, without clang++'s file paths. Spaces stay, to end
// the scopes before them.
std::string shared_spelling(std::string_view name) {
    std::string out;
    for (std::size_t at = 0; at < name.size();) {
        const std::string_view rest = name.substr(at);
        const char c = name[at];
        if (rest.starts_with("(lambda at ") || rest.starts_with("<lambda(")) {
            out += "<lambda>";
            at = group_end(name, at);
        } else if (rest.starts_with("(unnamed ") || rest.starts_with("(anonymous ")) {
            // `(unnamed enum at file:1:2)`; `(anonymous namespace)` is a scope and goes.
            const std::size_t kind = rest.find(' ') + 1;
            const std::size_t kind_end = word_end(rest, kind);
            if (rest.substr(kind, kind_end - kind) != "namespace") {
                out += "<unnamed ";
                out += rest.substr(kind, kind_end - kind);
                out += '>';
            }
            at = group_end(name, at);
        } else if (rest.starts_with("{anonymous}")) {
            at += 11;
        } else if (const std::size_t end = skip_default_arguments(name, at); end != at) {
            at = end;
        } else if (rest.starts_with("::")) {
            // A pointer to member keeps its class: `int Shape::*`.
            if (rest.starts_with("::*")) {
                out += "::";
            } else {
                drop_scope(out);
            }
            at += 2;
        } else if (c >= '0' && c <= '9' && (at == 0 || !is_word_char(name[at - 1]))) {
            // A number: `3U` and `-3L` read 3 and -3.
            std::size_t end = word_end(name, at);
            out.append(name, at, end - at);
            while (!out.empty() && (out.back() == 'u' || out.back() == 'U' || out.back() == 'l' ||
                                    out.back() == 'L')) {
                out.pop_back();
            }
            at = end;
        } else {
            out += c;
            ++at;
        }
    }
    return out;
}

bool is_integer_word(std::string_view word) {
    return word == "unsigned" || word == "signed" || word == "short" || word == "long" ||
           word == "int" || word == "char" || word == "double" || word == "__int128";
}

// The words of one fundamental type, written in clang++'s order.
struct IntegerWords {
    bool is_unsigned = false;
    bool is_signed = false;
    int shorts = 0;
    int longs = 0;
    std::string_view base;

    void add(std::string_view word) {
        if (word == "unsigned") {
            is_unsigned = true;
        } else if (word == "signed") {
            is_signed = true;
        } else if (word == "short") {
            ++shorts;
        } else if (word == "long") {
            ++longs;
        } else {
            base = word;
        }
    }

    void append_to(std::string& out) const {
        std::string_view separator;
        const auto word = [&](std::string_view text) {
            out += separator;
            out += text;
            separator = " ";
        };
        if (is_unsigned) {
            word("unsigned");
        }
        // Only `signed char` is a type of its own.
        if (is_signed && base == "char") {
            word("signed");
        }
        for (int i = 0; i < shorts; ++i) {
            word("short");
        }
        for (int i = 0; i < longs; ++i) {
            word("long");
        }
        // `int` goes after short and long: `unsigned int` and `int` keep it.
        if (!base.empty() && (base != "int" || (shorts == 0 && longs == 0))) {
            word(base);
        } else if (base.empty() && shorts == 0 && longs == 0) {
            word("int");
        }
    }
};

}  // namespace

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        // Bytes past ASCII pass through: UTF-8 text stays readable.
        if (!append_escaped(out, static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    out += '"';
}

namespace detail {

void append_quoted_char(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    out += '\'';
    if (append_escaped(out, byte)) {
        // Escaped.
    } else if (byte >= 0x80) {
        // A lone byte past ASCII is no character of UTF-8.
        append_hex_escape(out, 'x', byte);
    } else {
        out += c;
    }
    out += '\'';
}

void append_quoted(std::string& out, std::u8string_view text) {
    out += "u8";
    core::append_quoted(out, std::string_view(reinterpret_cast<const char*>(text.data()),
                                              text.size()));
}

void append_quoted(std::string& out, std::u16string_view text) {
    append_quoted_utf16(out, "u", text);
}

void append_quoted(std::string& out, std::u32string_view text) {
    append_quoted_utf32(out, "U", text);
}

void append_quoted(std::string& out, std::wstring_view text) {
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        append_quoted_utf16(out, "L", text);
    } else {
        append_quoted_utf32(out, "L", text);
    }
}

void append_address(std::string& out, std::uintptr_t address) {
    out += "0x";
    char buffer[2 * sizeof address];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, address, 16);
    out.append(buffer, result.ptr);
}

void append_duration_unit(std::string& out, std::intmax_t num, std::intmax_t den) {
    for (const DurationUnit& unit : duration_units) {
        if (unit.num == num && unit.den == den) {
            out += unit.suffix;
            return;
        }
    }
    out += '[';
    append_number(out, num);
    if (den != 1) {
        out += '/';
        append_number(out, den);
    }
    out += "]s";
}

void append_error_code(std::string& out, std::string_view category, int value,
                       std::string_view message) {
    out += category;
    out += ':';
    append_number(out, value);
    out += " (";
    out += message;
    out += ')';
}

void append_opaque(std::string& out, const unsigned char* bytes, std::size_t size) {
    // Enough to tell values apart without flooding the message with a large object.
    constexpr std::size_t shown_bytes = 32;
    out += '{';
    for (std::size_t i = 0; i < size && i < shown_bytes; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += hex_digits[bytes[i] >> 4];
        out += hex_digits[bytes[i] & 0xf];
    }
    if (size > shown_bytes) {
        out += " ...";
    }
    out += '}';
}

void append_type_name(std::string& out, std::string_view name) {
    const std::string scopeless = shared_spelling(name);
    const std::string_view text = scopeless;
    // The second half: spaces only between words and after commas (`Box<int *>` and
    // `Box<Box<int> >` read `Box<int*>` and `Box<Box<int>>`), and the words of an integer type
    // in one order (`long unsigned int` reads `unsigned long`).
    const std::size_t start = out.size();
    for (std::size_t at = 0; at < text.size();) {
        if (text[at] == ' ') {
            const char before = out.size() > start ? out.back() : ' ';
            if (before == ',' ||
                (is_word_char(before) && at + 1 < text.size() && is_word_char(text[at + 1]))) {
                out += ' ';
            }
            ++at;
            continue;
        }
        if (!is_word_char(text[at])) {
            out += text[at++];
            continue;
        }
        std::size_t end = word_end(text, at);
        if (!is_integer_word(text.substr(at, end - at))) {
            out.append(text, at, end - at);
            at = end;
            continue;
        }
        IntegerWords words;
        while (true) {
            words.add(text.substr(at, end - at));
            if (end + 1 >= text.size() || text[end] != ' ' ||
                !is_integer_word(text.substr(end + 1, word_end(text, end + 1) - end - 1))) {
                break;
            }
            at = end + 1;
            end = word_end(text, at);
        }
        words.append_to(out);
        at = end;
    }
}

}  // namespace detail

}  // namespace flatland::core
