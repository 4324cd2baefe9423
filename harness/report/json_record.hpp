#pragma once

// One line of the JSON report: "{ ", members separated by ", ", " }" and a line feed. The
// record is written in pieces and flushed once, when its line is complete.

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console_channel.hpp"

namespace flatland::harness::detail {

// The text as the contents of a JSON string: invalid UTF-8 becomes U+FFFD, then quotation
// mark, backslash, the control characters and 0x7F are escaped.
std::string json_escape(std::string_view text);

class JsonRecord {
  public:
    // Writes the opening "{ ".
    explicit JsonRecord(ConsoleChannel& channel);

    JsonRecord(const JsonRecord&) = delete;
    JsonRecord& operator=(const JsonRecord&) = delete;

    // A text member; the value is escaped.
    JsonRecord& text(std::string_view key, std::string_view value);
    JsonRecord& number(std::string_view key, std::uint64_t value);

    // Writes " }" and the line feed, then flushes.
    void end();

    // Every piece of a record goes through here: a line feed inside a record would split it,
    // so one is a failed check rather than output.
    static void write_piece(ConsoleChannel& channel, std::string_view piece);

  private:
    void member(std::string_view key, std::string_view value);

    ConsoleChannel& channel_;
    bool first_member_ = true;
};

}  // namespace flatland::harness::detail
