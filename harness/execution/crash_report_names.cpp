/*
 * Rewrites a crash report line by line, putting named frames where the raw backtrace lines were.
 * Each line is parsed into a frame number, object and offset, the offset is mapped to an address
 * in this process, and the names for that address are appended. A line that fails to parse or to
 * map is copied through unchanged.
 */
#include "execution/crash_report_names.hpp"

#include <charconv>
#include <cstdint>
#include <optional>

#include "checks_internal.hpp"
#include "execution/loaded_code_map.hpp"

namespace flatland::harness::detail {
namespace {

constexpr std::string_view raw_heading = "crash backtrace (";

struct RawFrame {
    std::size_t number = 0;
    // Points into the parsed line, so it is valid only while the report's text is.
    std::string_view object;
    std::uintptr_t offset = 0;
};

template <typename Number>
bool read_number(std::string_view text, Number& value, int base) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Trailing characters fail the read: "12x" is not taken as 12.
    return error == std::errc{} && end == text.data() + text.size();
}

// "  12: 0x55d0c2a1b2c3 (/path/to/object+0x1234)"
std::optional<RawFrame> raw_frame(std::string_view line) {
    const std::size_t colon = line.find(": 0x");
    const std::size_t open = line.find(" (", colon == std::string_view::npos ? 0 : colon);
    // The last "+0x" counts, since the object's path may contain one too.
    const std::size_t plus = line.rfind("+0x");
    if (colon == std::string_view::npos || open == std::string_view::npos ||
        plus == std::string_view::npos || plus < open || !line.ends_with(')')) {
        return std::nullopt;
    }
    RawFrame frame;
    std::string_view number = line.substr(0, colon);
    // A number of spaces alone becomes empty here, which read_number then rejects.
    number.remove_prefix(std::min(number.find_first_not_of(' '), number.size()));
    // For the line above, "1234" is read as 0x1234; from_chars accepts no "0x" itself.
    const std::string_view offset = line.substr(plus + 3, line.size() - 1 - (plus + 3));
    if (!read_number(number, frame.number, 10) || !read_number(offset, frame.offset, 16)) {
        return std::nullopt;
    }
    frame.object = line.substr(open + 2, plus - (open + 2));
    return frame;
}

}  // namespace

std::string with_named_frames(std::string_view report) {
    std::string named;
    bool in_backtrace = false;
    bool cut = false;  // at the harness's frames, in a short backtrace
    while (!report.empty()) {
        const std::size_t end = report.find('\n');
        const std::string_view line = report.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the loop would never finish.
        report.remove_prefix(end == std::string_view::npos ? report.size() : end + 1);
        if (line.starts_with(raw_heading)) {
            named += "stack backtrace:\n";
            in_backtrace = true;
            continue;
        }
        if (cut && line.starts_with(' ')) {
            continue;
        }
        if (const auto frame = raw_frame(line); frame && in_backtrace) {
            if (const auto address = code_address(frame->object, frame->offset)) {
                const std::uintptr_t addresses[] = {*address};
                cut = !core::detail::append_named_frames(named, addresses, frame->number);
                continue;
            }
        }
        named += line;
        named += '\n';
    }
    return named;
}

}  // namespace flatland::harness::detail
