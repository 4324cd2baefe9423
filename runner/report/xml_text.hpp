#pragma once

// Text and attribute values of an XML 1.0 document, from arbitrary bytes: test names, captured
// output and failure messages are bytes, and the document must stay well-formed whatever they
// hold.

#include <string>
#include <string_view>

namespace flatland::harness::detail {

// The bytes as characters that XML 1.0 allows: every ill-formed UTF-8 sequence (as the harness's
// one decoder splits them) and every character XML 1.0 forbids (the C0 controls but TAB, LF and
// CR; U+FFFE and U+FFFF) becomes one U+FFFD. This is what a parser gives back for the two
// escaped forms below.
std::string xml_characters(std::string_view bytes);

// Element content: xml_characters with "&", "<" and ">" as entity references ("]]>" cannot
// appear), and CR as "&#13;", which a parser's line-end handling would otherwise turn into LF.
std::string xml_text(std::string_view bytes);

// An attribute value between double quotes: as xml_text, and the quotes as "&quot;" and
// "&apos;", TAB, LF and CR as "&#9;", "&#10;" and "&#13;", which attribute-value normalisation
// would otherwise turn into spaces.
std::string xml_attribute(std::string_view bytes);

// The same, appended to `out`.
void append_xml_text(std::string& out, std::string_view bytes);
void append_xml_attribute(std::string& out, std::string_view bytes);

}  // namespace flatland::harness::detail
