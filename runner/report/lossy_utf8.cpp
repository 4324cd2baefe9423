/*
 * Makes captured bytes presentable as text by replacing what is not well-formed UTF-8. lossy_utf8
 * copies ASCII directly, asks classify for the length and second-byte range of other leads, then
 * accepts following bytes until one is missing or out of range. Each pass consumes at least one
 * byte, so the loop ends on any input.
 */
#include "runner/report/lossy_utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace flatland::harness::detail {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length;        // 0: cannot start a sequence
    std::uint8_t second_low;   // allowed range of the second byte; excludes overlong forms,
    std::uint8_t second_high;  // surrogates and values beyond U+10FFFF
};

LeadByte classify(std::uint8_t byte) {
    if (byte >= 0xC2 && byte <= 0xDF)
        return {2, 0x80, 0xBF};
    if (byte == 0xE0)
        return {3, 0xA0, 0xBF};
    if (byte == 0xED)
        return {3, 0x80, 0x9F};
    if (byte >= 0xE1 && byte <= 0xEF)
        return {3, 0x80, 0xBF};
    if (byte == 0xF0)
        return {4, 0x90, 0xBF};
    if (byte >= 0xF1 && byte <= 0xF3)
        return {4, 0x80, 0xBF};
    if (byte == 0xF4)
        return {4, 0x80, 0x8F};
    // Reached by 0x80 to 0xC1 and 0xF5 to 0xFF; ASCII never gets here because the caller handles
    // it first.
    return {0, 0, 0};
}

}  // namespace

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        if (lead < 0x80) {
            text += bytes[i];
            ++i;
            continue;
        }
        const LeadByte shape = classify(lead);
        if (shape.length == 0) {
            text += replacement;
            ++i;
            continue;
        }
        std::size_t valid = 1;
        while (valid < shape.length && i + valid < bytes.size()) {
            const auto next = static_cast<std::uint8_t>(bytes[i + valid]);
            const std::uint8_t low = valid == 1 ? shape.second_low : 0x80;
            const std::uint8_t high = valid == 1 ? shape.second_high : 0xBF;
            if (next < low || next > high) {
                break;
            }
            ++valid;
        }
        if (valid == shape.length) {
            text += bytes.substr(i, valid);
        } else {
            text += replacement;
        }
        // Skips only the accepted bytes, so the one that broke the sequence is examined again as a
        // possible lead: E2 82 41 gives one U+FFFD and then "A".
        i += valid;
    }
    return text;
}

}  // namespace flatland::harness::detail
