/*
 * Splits bytes into UTF-8 sequences and builds the checks, repairs and counts on that one decoder.
 * first_utf8_sequence looks up the shape that the lead byte allows and then tests the following
 * bytes; the other functions call it on what is left and drop the returned length, until nothing
 * remains. An ill-formed sequence also has a length of at least 1, so these loops end.
 */
#include "utf8.hpp"

#include <cstdint>

namespace flatland::harness::detail {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t length;        // 0: cannot start a sequence
    std::uint8_t second_low;   // allowed range of the second byte; excludes overlong forms,
    std::uint8_t second_high;  // surrogates and values beyond U+10FFFF
};

constexpr LeadByte classify(std::uint8_t byte) noexcept {
    if (byte < 0x80) {
        return {1, 0, 0};
    }
    // 0xC0 and 0xC1 are left out: they could only start overlong forms of ASCII.
    if (byte >= 0xC2 && byte <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (byte == 0xE0) {
        return {3, 0xA0, 0xBF};
    }
    // A second byte from 0xA0 up would give U+D800 to U+DFFF, the surrogates.
    if (byte == 0xED) {
        return {3, 0x80, 0x9F};
    }
    if (byte >= 0xE1 && byte <= 0xEF) {
        return {3, 0x80, 0xBF};
    }
    if (byte == 0xF0) {
        return {4, 0x90, 0xBF};
    }
    if (byte >= 0xF1 && byte <= 0xF3) {
        return {4, 0x80, 0xBF};
    }
    // 0xF4 0x8F 0xBF 0xBF is U+10FFFF, the last code point.
    if (byte == 0xF4) {
        return {4, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

}  // namespace

Utf8Sequence first_utf8_sequence(std::string_view text) noexcept {
    if (text.empty()) {
        return {};
    }
    const LeadByte shape = classify(static_cast<std::uint8_t>(text[0]));
    if (shape.length == 0) {
        return {1, false};
    }
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (shape.length == 1) {
        return {1, true, lead};
    }
    // The lead byte's payload bits: 5, 4 or 3 of them for sequences of 2, 3 or 4 bytes.
    char32_t code_point = lead & (0x7Fu >> shape.length);
    std::size_t valid = 1;
    while (valid < shape.length && valid < text.size()) {
        const auto next = static_cast<std::uint8_t>(text[valid]);
        const std::uint8_t low = valid == 1 ? shape.second_low : 0x80;
        const std::uint8_t high = valid == 1 ? shape.second_high : 0xBF;
        if (next < low || next > high) {
            break;
        }
        // For 0xE2 0x82 0xAC the value goes from 0x2 to 0x82 to 0x20AC.
        code_point = (code_point << 6) | (next & 0x3Fu);
        ++valid;
    }
    // The bytes accepted so far form one ill-formed sequence, and the byte that broke it is
    // decoded afresh: 0xE2 0x82 'A' gives length 2, then 'A'.
    if (valid != shape.length) {
        return {valid, false};
    }
    return {valid, true, code_point};
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        const Utf8Sequence sequence = first_utf8_sequence(bytes);
        if (!sequence.well_formed) {
            return false;
        }
        bytes.remove_prefix(sequence.length);
    }
    return true;
}

std::string lossy_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const Utf8Sequence sequence = first_utf8_sequence(bytes);
        if (sequence.well_formed) {
            text += bytes.substr(0, sequence.length);
        } else {
            text += replacement_character;
        }
        bytes.remove_prefix(sequence.length);
    }
    return text;
}

std::size_t utf8_length(std::string_view text) noexcept {
    std::size_t characters = 0;
    while (!text.empty()) {
        // An ill-formed sequence counts as one character, just as lossy_utf8 puts one U+FFFD for
        // it.
        text.remove_prefix(first_utf8_sequence(text).length);
        ++characters;
    }
    return characters;
}

}  // namespace flatland::harness::detail
