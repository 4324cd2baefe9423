#include <flatland/text_form.hpp>

namespace flatland::core {

void append_quoted(std::string& out, std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\'':
                out += "\\'";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default: {
                const auto byte = static_cast<unsigned char>(c);
                if (byte < 0x20 || byte == 0x7f) {
                    out += "\\u{";
                    if (byte >= 0x10) {
                        out += hex_digits[byte >> 4];
                    }
                    out += hex_digits[byte & 0xf];
                    out += '}';
                } else {
                    out += c;
                }
            }
        }
    }
    out += '"';
}

}  // namespace flatland::core
