/*
 * Turns values into the text shown in messages: quoted strings and characters of several
 * encodings, addresses, duration units, error codes, raw bytes and short type names. Each append
 * function adds to the end of the caller's string and leaves what is already there. The quoting
 * functions share one table of escapes, and UTF-16 and UTF-32 text is decoded to code points and
 * written out as UTF-8. The functions keep no state between calls, so their order matters only for
 * the order of the text.
 */
#include <flatland/text_form.hpp>

namespace flatland::core {

namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// `\x{e9}` or `\u{1b}`: the value in hex without leading zeros.
void append_hex_escape(std::string& out, char kind, std::uint32_t value) {
    out += '\\';
    out += kind;
    out += '{';
    // Starts at the top four bits and steps down past zero digits. 0x1b stops at shift 4 and gives
    // `1b`; the `shift > 0` test keeps the last digit, so 0 still prints as `0`.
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

// Writes one to four bytes by the size of the code. U+00E9 takes two: 0xc0 | 3 is 0xc3 and 0x80 |
// 0x29 is 0xa9. Nothing is checked here, so the caller must first sort out surrogates and values
// past U+10FFFF.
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

// Shared by char16_t and by a wchar_t of the same size; the prefix tells the reader which literal
// it was.
template <class Unit>
void append_quoted_utf16(std::string& out, std::string_view prefix,
                         std::basic_string_view<Unit> text) {
    out += prefix;
    out += '"';
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        // A high surrogate counts as half of a pair only if a low one follows. At the end of the
        // text, or before anything else, it falls through and is shown alone as `\x{...}`, and the
        // next unit is then read on its own.
        if (unit >= 0xd800 && unit <= 0xdbff && i + 1 < text.size()) {
            const auto next = static_cast<std::uint32_t>(text[i + 1]);
            if (next >= 0xdc00 && next <= 0xdfff) {
                // Each half carries ten bits above 0x10000. For d83d de00 that is 0x10000 + (0x3d
                // << 10) + 0x200 = 0x1f600.
                append_code_point(out, 0x10000 + ((unit - 0xd800) << 10) + (next - 0xdc00));
                // Skips the low half, which would otherwise be shown again as a lone surrogate.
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
    // Each unit is a whole code point, so surrogates are not joined here even when two stand side
    // by side. A negative value of a signed wchar_t becomes a large unsigned one and is shown as
    // `\x{...}`.
    for (const Unit unit : text) {
        append_code_point(out, static_cast<std::uint32_t>(unit));
    }
    out += '"';
}

// A unit of num/den seconds, with the fraction in lowest terms, as std::ratio reduces it.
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

}  // namespace

// Both kinds of quote are escaped, so `'` becomes `\'` even between double quotes. The view's
// length decides where the text ends, so an embedded NUL is shown as `\0` and does not cut it
// short.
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

// Differs from the string form for bytes past ASCII: 0xe9 alone gives `'\x{e9}'`, where a string
// would pass the byte through as part of a longer sequence.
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
    // The qualification is needed: the overloads in this namespace hide the one for plain text,
    // and none of them takes a std::string_view.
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
    // wchar_t holds UTF-16 units on Windows and whole code points on Linux, so its size picks the
    // decoder. This is no template, so both branches must compile on every platform.
    if constexpr (sizeof(wchar_t) == sizeof(char16_t)) {
        append_quoted_utf16(out, "L", text);
    } else {
        append_quoted_utf32(out, "L", text);
    }
}

void append_address(std::string& out, std::uintptr_t address) {
    out += "0x";
    // Two hex digits for each byte hold the largest address, so std::to_chars cannot run out of
    // room. It writes no terminating NUL, which is why the append below goes by the end pointer.
    char buffer[2 * sizeof address];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, address, 16);
    out.append(buffer, result.ptr);
}

void append_duration_unit(std::string& out, std::intmax_t num, std::intmax_t den) {
    for (const DurationUnit& unit : duration_units) {
        // Both numbers must match exactly, so an unreduced 2/2000 would not be found as `ms`.
        if (unit.num == num && unit.den == den) {
            out += unit.suffix;
            return;
        }
    }
    // Periods without a suffix are spelled out in seconds: 1/30 gives `[1/30]s` and 7/1 gives
    // `[7]s`.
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

void append_opaque(std::string& out, std::string_view type_name, const unsigned char* bytes,
                   std::size_t size) {
    // Enough to tell values apart without flooding the message with a large object.
    constexpr std::size_t shown_bytes = 32;
    out += type_name;
    out += '{';
    // Bytes appear in memory order, so a 32-bit 1 on a little-endian machine reads `01 00 00 00`.
    // A size of 0 leaves just `{}` after the name.
    for (std::size_t i = 0; i < size && i < shown_bytes; ++i) {
        if (i > 0) {
            out += ' ';
        }
        out += hex_digits[bytes[i] >> 4];
        out += hex_digits[bytes[i] & 0xf];
    }
    // Exactly 32 bytes are shown whole; the dots appear from 33 on.
    if (size > shown_bytes) {
        out += " ...";
    }
    out += '}';
}

std::string_view unqualified_type_name(std::string_view name) {
    // The last `::` outside brackets ends the scopes, unless what follows is no name (the `*`
    // of a pointer to member), when the whole spelling says more.
    int depth = 0;
    // Stays 0 when there is no outer `::`, so a plain name comes back whole. In
    // `std::vector<ns::T>` only the first `::` is at depth 0, which gives `vector<ns::T>`.
    std::size_t name_start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        switch (name[i]) {
            case '<':
            case '(':
            case '[':
            case '{':
                ++depth;
                break;
            case '>':
            case ')':
            case ']':
            case '}':
                --depth;
                break;
            case ':':
                if (depth == 0 && i + 1 < name.size() && name[i + 1] == ':') {
                    name_start = i + 2;
                    ++i;
                }
                break;
            default:
                break;
        }
    }
    // Covers an empty name and one that ends in `::`, and keeps the read of the first character in
    // range.
    if (name_start >= name.size()) {
        return name;
    }
    const char first = name[name_start];
    // `<` is allowed for names such as `<lambda()>`. For `int ns::A::*` the rest is `*`, so the
    // whole spelling is returned.
    const bool starts_a_name = first == '_' || first == '<' || (first >= 'a' && first <= 'z') ||
                               (first >= 'A' && first <= 'Z');
    return starts_a_name ? name.substr(name_start) : name;
}

}  // namespace detail

}  // namespace flatland::core
