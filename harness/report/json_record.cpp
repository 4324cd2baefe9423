/*
 * Writes one JSON object to a ConsoleChannel as a run of small pieces. The constructor opens the
 * object, text() and number() add members and return the record for chaining, and end() closes it.
 * No destructor does the closing, so end() must be called exactly once, after the last member.
 */
#include "report/json_record.hpp"

#include <cstdio>

#include <flatland/failure.hpp>
#include <flatland/location.hpp>

#include "utf8.hpp"

namespace flatland::harness::detail {

std::string json_escape(std::string_view text) {
    // Runs first so that the loop sees valid UTF-8 only; the bytes of multi-byte characters are
    // all 0x80 or above and pass through unchanged.
    const std::string valid = lossy_utf8(text);
    std::string escaped;
    escaped.reserve(valid.size());
    for (const char c : valid) {
        // Where char is signed, a byte from 0x80 up would be negative, compare below 0x20 and be
        // escaped by mistake.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\b':
                escaped += "\\b";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\f':
                escaped += "\\f";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    char code[8];
                    std::snprintf(code, sizeof code, "\\u00%02x", byte);
                    escaped += code;
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

JsonRecord::JsonRecord(ConsoleChannel& channel) : channel_(channel) {
    write_piece(channel_, "{ ");
}

JsonRecord& JsonRecord::text(std::string_view key, std::string_view value) {
    member(key, "\"" + json_escape(value) + "\"");
    return *this;
}

JsonRecord& JsonRecord::number(std::string_view key, std::uint64_t value) {
    member(key, std::to_string(value));
    return *this;
}

void JsonRecord::member(std::string_view key, std::string_view value) {
    // The separator goes before each member but the first, so no comma is left over at the end.
    // The key is added unescaped and must not need escaping.
    std::string piece = first_member_ ? "\"" : ", \"";
    first_member_ = false;
    piece += key;
    piece += "\": ";
    piece += value;
    write_piece(channel_, piece);
}

void JsonRecord::end() {
    write_piece(channel_, " }");
    // Goes straight to the channel, since write_piece rejects a line feed.
    channel_.write("\n");
    channel_.flush();
}

void JsonRecord::write_piece(ConsoleChannel& channel, std::string_view piece) {
    if (piece.find('\n') != std::string_view::npos) {
        core::fail("a piece of a JSON record contains a line feed: " + std::string(piece),
                   FLATLAND_HERE);
    }
    channel.write(piece);
}

}  // namespace flatland::harness::detail
