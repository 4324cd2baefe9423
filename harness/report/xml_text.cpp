/*
 * Wraps append_xml for callers that want a new std::string, one function per XmlPlace.
 */
#include "report/xml_text.hpp"

namespace flatland::harness::detail {
namespace {

std::string escaped(std::string_view bytes, XmlPlace place) {
    std::string out;
    // A lower bound: replacements are never shorter than what they replace, and "&" grows to five
    // bytes.
    out.reserve(bytes.size());
    append_xml(out, bytes, place);
    return out;
}

}  // namespace

std::string xml_characters(std::string_view bytes) {
    return escaped(bytes, XmlPlace::Bare);
}

std::string xml_text(std::string_view bytes) {
    return escaped(bytes, XmlPlace::Text);
}

std::string xml_attribute(std::string_view bytes) {
    return escaped(bytes, XmlPlace::Attribute);
}

}  // namespace flatland::harness::detail
