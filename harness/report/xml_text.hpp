#pragma once

// Text and attribute values of an XML 1.0 document, from arbitrary bytes: test names, captured
// output and failure messages are bytes, and the document must stay well-formed whatever they
// hold. The escaping writes to any sink with append(std::string_view): a std::string, or the
// fixed buffer of a signal handler, which must not allocate.

#include <string>
#include <string_view>

#include "utf8.hpp"

namespace flatland::harness::detail {

// Bare: the characters only; Text: element content; Attribute: an attribute value between
// double quotes.
enum class XmlPlace { Bare, Text, Attribute };

// Appends the bytes as characters that XML 1.0 allows: every ill-formed UTF-8 sequence (as the
// harness's one decoder splits them) and every character XML 1.0 forbids (the C0 controls but
// TAB, LF and CR; U+FFFE and U+FFFF) becomes one U+FFFD. In text and attribute values "&", "<"
// and ">" become entity references (so "]]>" cannot appear), and CR "&#13;", which a parser's
// line-end handling would otherwise turn into LF; in attribute values also the quotes ("&quot;",
// "&apos;") and TAB and LF ("&#9;", "&#10;"), which attribute-value normalisation would
// otherwise turn into spaces. What a parser gives back is the Bare form.
template <class Sink>
void append_xml(Sink& out, std::string_view bytes, XmlPlace place);

std::string xml_characters(std::string_view bytes);  // XmlPlace::Bare
std::string xml_text(std::string_view bytes);        // XmlPlace::Text
std::string xml_attribute(std::string_view bytes);   // XmlPlace::Attribute

namespace xml_detail {

// XML 1.0's Char production; the decoder already leaves out surrogates and values past U+10FFFF.
constexpr bool xml_allows(char32_t c) noexcept {
    if (c < 0x20) {
        return c == '\t' || c == '\n' || c == '\r';
    }
    return c != 0xFFFE && c != 0xFFFF;
}

// The reference that stands for an ASCII character in `place`, or empty when it stands as is.
constexpr std::string_view reference_for(char c, XmlPlace place) noexcept {
    if (place == XmlPlace::Bare) {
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
    if (place == XmlPlace::Text) {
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

}  // namespace xml_detail

template <class Sink>
void append_xml(Sink& out, std::string_view bytes, XmlPlace place) {
    constexpr std::string_view replacement_character = "\xEF\xBF\xBD";
    // Runs of characters that stand as they are go out in one piece.
    std::size_t run = 0;
    while (run < bytes.size()) {
        const Utf8Sequence sequence = first_utf8_sequence(bytes.substr(run));
        std::string_view replacement;
        if (!sequence.well_formed || !xml_detail::xml_allows(sequence.code_point)) {
            replacement = replacement_character;
        } else if (sequence.length == 1) {
            replacement = xml_detail::reference_for(bytes[run], place);
        }
        if (replacement.empty()) {
            run += sequence.length;
            continue;
        }
        out.append(bytes.substr(0, run));
        out.append(replacement);
        bytes.remove_prefix(run + sequence.length);
        run = 0;
    }
    out.append(bytes);
}

}  // namespace flatland::harness::detail
