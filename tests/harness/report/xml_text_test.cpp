// Escaping for XML 1.0: markup, quotes, the characters XML forbids and ill-formed UTF-8, in
// element content and in attribute values.

#include "report/xml_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace flatland::harness::detail::testing {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

struct Case {
    std::string bytes;
    std::string text;       // xml_text
    std::string attribute;  // xml_attribute
};

std::string nul_byte() {
    return std::string(1, '\0');
}

const std::vector<Case> cases = {
    {"plain ascii", "plain ascii", "plain ascii"},
    {"", "", ""},
    // Markup characters, everywhere; ">" too, so that "]]>" never appears.
    {"<a href=\"x\">&amp;</a>", "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;",
     "&lt;a href=&quot;x&quot;&gt;&amp;amp;&lt;/a&gt;"},
    {"]]>", "]]&gt;", "]]&gt;"},
    {"<![CDATA[x]]>", "&lt;![CDATA[x]]&gt;", "&lt;![CDATA[x]]&gt;"},
    {"<?pi?><!-- c -->", "&lt;?pi?&gt;&lt;!-- c --&gt;", "&lt;?pi?&gt;&lt;!-- c --&gt;"},
    // Quotes: only attribute values need them escaped.
    {"'single' \"double\"", "'single' \"double\"", "&apos;single&apos; &quot;double&quot;"},
    // TAB and LF stay in text; attribute-value normalisation would turn them into spaces. CR
    // is a reference in both, as line-end handling would turn it into LF.
    {"a\tb\nc\rd\r\ne", "a\tb\nc&#13;d&#13;\ne", "a&#9;b&#10;c&#13;d&#13;&#10;e"},
    // The C0 controls XML 1.0 forbids, NUL included, become U+FFFD.
    {nul_byte(), fffd, fffd},
    {"bell\x07, escape\x1b[32m, \x01\x08\x0b\x0c\x0e\x1f",
     "bell" + fffd + ", escape" + fffd + "[32m, " + fffd + fffd + fffd + fffd + fffd + fffd,
     "bell" + fffd + ", escape" + fffd + "[32m, " + fffd + fffd + fffd + fffd + fffd + fffd},
    // DEL and the C1 controls are allowed characters.
    {"\x7f\xC2\x80\xC2\x9F", "\x7f\xC2\x80\xC2\x9F", "\x7f\xC2\x80\xC2\x9F"},
    // U+FFFE and U+FFFF are not characters; U+FFFD, U+FDD0 and plane 1's U+1FFFE are.
    {"\xEF\xBF\xBE|\xEF\xBF\xBF", fffd + "|" + fffd, fffd + "|" + fffd},
    {"\xEF\xBF\xBD\xEF\xB7\x90\xF0\x9F\xBF\xBE", "\xEF\xBF\xBD\xEF\xB7\x90\xF0\x9F\xBF\xBE",
     "\xEF\xBF\xBD\xEF\xB7\x90\xF0\x9F\xBF\xBE"},
    // Well-formed characters of every length stay as they are.
    {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
     "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    // Ill-formed UTF-8: one U+FFFD per ill-formed sequence, as the harness's decoder splits them.
    {"bad \xff\xfe end", "bad " + fffd + fffd + " end", "bad " + fffd + fffd + " end"},
    {"\xE2\x82<", fffd + "&lt;", fffd + "&lt;"},               // truncated before markup
    {"\xC0\xAF", fffd + fffd, fffd + fffd},                    // overlong form
    {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},  // surrogate
    {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd, fffd + fffd + fffd + fffd},
    {"\xF0\x9F\x98", fffd, fffd},  // truncated at the end
};

TEST(XmlText, EscapesElementContent) {
    for (const Case& c : cases) {
        EXPECT_EQ(xml_text(c.bytes), c.text) << ::testing::PrintToString(c.bytes);
    }
}

TEST(XmlText, EscapesAttributeValues) {
    for (const Case& c : cases) {
        EXPECT_EQ(xml_attribute(c.bytes), c.attribute) << ::testing::PrintToString(c.bytes);
    }
}

TEST(XmlText, CharactersAreWhatAParserGivesBack) {
    EXPECT_EQ(xml_characters("<&>\"'\t\n\r"), "<&>\"'\t\n\r");
    EXPECT_EQ(xml_characters(nul_byte() + "\x07\xff\xEF\xBF\xBE" + "ok"),
              fffd + fffd + fffd + fffd + "ok");
}

TEST(XmlText, AppendsAfterWhatIsThere) {
    std::string out = "<x a=\"";
    append_xml(out, "\"\n", XmlPlace::Attribute);
    out += "\">";
    append_xml(out, "<\n", XmlPlace::Text);
    EXPECT_EQ(out, "<x a=\"&quot;&#10;\">&lt;\n");
}

}  // namespace
}  // namespace flatland::harness::detail::testing
