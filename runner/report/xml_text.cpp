/*
 * Turns arbitrary bytes into XML-ready characters in one loop, append, which the public functions
 * share. It takes one sequence at a time and writes a U+FFFD, a reference or the bytes unchanged.
 * Place selects how much is escaped, each value adding to the one before: nothing for Bare, markup
 * characters and CR for Text, and also quotes, TAB and LF for Attribute.
 */
#include "runner/report/xml_text.hpp"

#include "runner/utf8.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

enum class Place { Bare, Text, Attribute };

// XML 1.0's Char production; the decoder already leaves out surrogates and values past U+10FFFF.
constexpr bool xml_allows(char32_t c) noexcept {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

// The reference that stands for an ASCII character in `place`, or empty when it stands as is.
constexpr std::string_view reference_for(char c, Place place) noexcept {
    if (place == Place::Bare) {
        return {};
    }
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '\r':
            return "&#13;";
        default:
            break;
    }
    // The remaining characters need a reference only inside an attribute value.
    if (place == Place::Text) {
        return {};
    }
    switch (c) {
        case '"':
            return "&quot;";
        case '\'':
            return "&apos;";
        case '\t':
            return "&#9;";
        case '\n':
            return "&#10;";
        default:
            return {};
    }
}

void append(std::string& out, std::string_view bytes, Place place) {
    out.reserve(out.size() + bytes.size());
    while (!bytes.empty()) {
        const Utf8Sequence sequence = first_utf8_sequence(bytes);
        // The code point is consulted only for a well-formed sequence; either failure yields a
        // single replacement for the whole sequence.
        if (!sequence.well_formed || !xml_allows(sequence.code_point)) {
            out += replacement_character;
        } else if (sequence.length == 1) {
            // Only single-byte sequences are looked up, since every character that has a reference
            // is ASCII. With Place::Text, "a<b" becomes "a&lt;b".
            const std::string_view reference = reference_for(bytes[0], place);
            if (reference.empty()) {
                out += bytes[0];
            } else {
                out += reference;
            }
        } else {
            out += bytes.substr(0, sequence.length);
        }
        // Ill-formed sequences are skipped by their length as well, so that length must be at
        // least one for the loop to end.
        bytes.remove_prefix(sequence.length);
    }
}

}  // namespace

std::string xml_characters(std::string_view bytes) {
    std::string out;
    append(out, bytes, Place::Bare);
    return out;
}

std::string xml_text(std::string_view bytes) {
    std::string out;
    append(out, bytes, Place::Text);
    return out;
}

std::string xml_attribute(std::string_view bytes) {
    std::string out;
    append(out, bytes, Place::Attribute);
    return out;
}

void append_xml_text(std::string& out, std::string_view bytes) {
    append(out, bytes, Place::Text);
}

void append_xml_attribute(std::string& out, std::string_view bytes) {
    append(out, bytes, Place::Attribute);
}

}  // namespace flatland::harness::detail
