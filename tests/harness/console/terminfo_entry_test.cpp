/*
 * Checks the parser of compiled terminfo entries against real files made by tic. The tests compile
 * a small source, load its bytes and either parse them as they are or patch single header fields,
 * offsets or lengths first. Layout works out where the sections of a 16-bit entry begin, so that
 * the patches hit the intended place whatever sizes tic chose. The last test goes through the file
 * reader and checks the size limit.
 */
#include "console/terminfo_entry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "console/terminfo_capability.hpp"
#include "console/terminfo_file.hpp"
#include "console_test_support.hpp"
#include "support/scratch_directory.hpp"

namespace flatland::harness::detail {
namespace {

namespace cap = terminfo_capability;
using Bytes = std::vector<unsigned char>;

constexpr std::size_t max_pairs = 14;  // the number after "colors"
constexpr std::size_t auto_right_margin = 1;

const char* const small_entry_source =
    "tst|small test entry,\n"
    "\tam, colors#8, cols#80,\n"
    "\tsetaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, sgr0=\\E[m, op=\\E[39;49m,\n";

// Low byte first: the bytes 0x1A 0x01 read as 0x011A. Both bytes must lie inside the vector.
int read_u16(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

// Stores the low 16 bits, so 0xFFFF stands for -1 and 0xFFFE for -2 in the signed fields of the
// format.
void write_u16(Bytes& bytes, std::size_t at, int value) {
    bytes[at] = static_cast<unsigned char>(value & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Layout of a 16-bit-number entry, computed from its header.
struct Layout {
    // The sizes are in bytes, and the other three are positions from the start of the file.
    std::size_t names_size, numbers, string_offsets, string_table, string_table_size;
};

// The header is six 16-bit words: magic, names size, the counts of booleans, numbers and strings,
// and the string table size. The sections follow in that order.
Layout layout_of(const Bytes& bytes) {
    const std::size_t names = static_cast<std::size_t>(read_u16(bytes, 2));
    const std::size_t booleans = static_cast<std::size_t>(read_u16(bytes, 4));
    const std::size_t numbers = static_cast<std::size_t>(read_u16(bytes, 6));
    const std::size_t strings = static_cast<std::size_t>(read_u16(bytes, 8));
    std::size_t at = 12 + names + booleans;
    // Numbers start at an even position. With 21 bytes of names and 2 booleans the sum is 12 + 21
    // + 2 = 35, so one padding byte moves it to 36.
    at += at % 2;
    const std::size_t number_start = at;
    at += numbers * 2;
    return {names, number_start, at, at + strings * 2,
            static_cast<std::size_t>(read_u16(bytes, 10))};
}

class TerminfoEntryTest : public ::testing::Test {
  protected:
    // Returns the bytes of a fresh entry, so a test can alter its copy without touching the file.
    Bytes compile(std::string_view name, std::string_view source) {
        return testing::read_bytes(
            testing::compile_terminfo(std::filesystem::path(scratch_.path()) / "db", name, source));
    }

    testing::ScratchDirectory scratch_;
};

TEST_F(TerminfoEntryTest, ReadsTheSixteenBitForm) {
    const Bytes bytes = compile("tst", small_entry_source);
    // Makes sure tic chose the 16-bit form, or the test would not cover what its name says.
    ASSERT_EQ(read_u16(bytes, 0), 0x011A);

    const auto entry = parse_terminfo_entry(bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->names, "tst|small test entry");
    EXPECT_EQ(entry->primary_name(), "tst");
    EXPECT_TRUE(entry->boolean(auto_right_margin));
    EXPECT_FALSE(entry->boolean(0));
    EXPECT_EQ(entry->number(0), 80);  // cols
    EXPECT_EQ(entry->number(cap::max_colors), 8);
    EXPECT_EQ(entry->number(max_pairs), std::nullopt);
    EXPECT_EQ(*entry->string(cap::set_a_foreground), "\x1b[3%p1%dm");
    EXPECT_EQ(*entry->string(cap::set_a_background), "\x1b[4%p1%dm");
    EXPECT_EQ(*entry->string(cap::exit_attribute_mode), "\x1b[m");
    EXPECT_EQ(*entry->string(cap::orig_pair), "\x1b[39;49m");
    // A string the entry lacks and an index far past its table give the same null result.
    EXPECT_EQ(entry->string(cap::set_attributes), nullptr);
    EXPECT_EQ(entry->string(100000), nullptr);
}

// tic keeps the 16-bit form unless a number does not fit in it.
TEST_F(TerminfoEntryTest, ReadsTheThirtyTwoBitForm) {
    const Bytes bytes = compile("big",
                                "big|entry with a large number,\n"
                                "\tcolors#256, pairs#70000, setaf=\\E[38;5;%p1%dm,\n");
    // 70000 is above 32767, the largest signed 16-bit number, which forces the other magic.
    ASSERT_EQ(read_u16(bytes, 0), 0x021E);

    const auto entry = parse_terminfo_entry(bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->primary_name(), "big");
    EXPECT_EQ(entry->number(cap::max_colors), 256);
    EXPECT_EQ(entry->number(max_pairs), 70000);
    EXPECT_EQ(*entry->string(cap::set_a_foreground), "\x1b[38;5;%p1%dm");
}

TEST_F(TerminfoEntryTest, RejectsEveryTruncation) {
    // With data after the string table, some prefixes would still hold a complete entry, and the
    // loop could not expect each one to be rejected; hence the check on the size.
    const Bytes bytes = compile("tst", small_entry_source);
    // Without extended capabilities the entry ends with its string table.
    ASSERT_EQ(layout_of(bytes).string_table + layout_of(bytes).string_table_size, bytes.size());
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_FALSE(parse_terminfo_entry(std::span(bytes.data(), size))) << "size " << size;
    }
}

TEST_F(TerminfoEntryTest, RejectsGarbledEntries) {
    const Bytes original = compile("tst", small_entry_source);
    const Layout layout = layout_of(original);
    // Each offset takes two bytes, so the index is doubled.
    const std::size_t setaf_offset = layout.string_offsets + 2 * cap::set_a_foreground;

    struct Corruption {
        const char* what;
        std::function<void(Bytes&)> apply;
    };
    // Each corruption breaks one rule. The offsets -1 and -2 mean absent and cancelled, so -3 is
    // the first negative value without a meaning. Overwriting the last byte removes a string's NUL
    // because the entry ends with its string table.
    const std::vector<Corruption> corruptions = {
        {"unknown magic", [](Bytes& b) { write_u16(b, 0, 0x011B); }},
        {"byte-swapped magic", [](Bytes& b) { write_u16(b, 0, 0x1A01); }},
        {"negative names size", [](Bytes& b) { write_u16(b, 2, 0xFFFF); }},
        {"empty names", [](Bytes& b) { write_u16(b, 2, 0); }},
        {"negative boolean count", [](Bytes& b) { write_u16(b, 4, 0x8000); }},
        {"boolean count past the end", [](Bytes& b) { write_u16(b, 4, 0x7FFF); }},
        {"number count past the end", [](Bytes& b) { write_u16(b, 6, 0x7FFF); }},
        {"string count past the end", [](Bytes& b) { write_u16(b, 8, 0x7FFF); }},
        {"string table past the end",
         [&](Bytes& b) { write_u16(b, 10, static_cast<int>(layout.string_table_size + 1)); }},
        {"names without their NUL", [&](Bytes& b) { b[12 + layout.names_size - 1] = 'x'; }},
        {"string offset at the table's end",
         [&](Bytes& b) { write_u16(b, setaf_offset, static_cast<int>(layout.string_table_size)); }},
        {"string offset far outside", [&](Bytes& b) { write_u16(b, setaf_offset, 0x7FFF); }},
        {"string offset -3", [&](Bytes& b) { write_u16(b, setaf_offset, 0xFFFD); }},
        {"last string without its NUL", [](Bytes& b) { b.back() = 'x'; }},
    };
    // Shows that the unpatched entry parses, so a rejection below comes from the corruption alone.
    ASSERT_TRUE(parse_terminfo_entry(original));
    for (const auto& corruption : corruptions) {
        // A new copy each time, so that corruptions do not add up.
        Bytes bytes = original;
        corruption.apply(bytes);
        EXPECT_FALSE(parse_terminfo_entry(bytes)) << corruption.what;
    }
}

TEST_F(TerminfoEntryTest, AbsentAndCancelledCapabilitiesAreMissing) {
    Bytes bytes = compile("tst", small_entry_source);
    const Layout layout = layout_of(bytes);
    // Doubling the index is right only for the 16-bit form, where numbers and string offsets alike
    // take two bytes.
    write_u16(bytes, layout.string_offsets + 2 * cap::set_a_foreground, 0xFFFE);  // cancelled
    write_u16(bytes, layout.numbers + 2 * cap::max_colors, 0xFFFE);               // cancelled
    write_u16(bytes, layout.numbers, 0xFFFF);                                     // absent (cols)

    const auto entry = parse_terminfo_entry(bytes);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->string(cap::set_a_foreground), nullptr);
    // The neighbouring string is untouched and must survive, so a cancelled capability does not
    // spoil the rest of the entry.
    EXPECT_NE(entry->string(cap::set_a_background), nullptr);
    EXPECT_EQ(entry->number(cap::max_colors), std::nullopt);
    EXPECT_EQ(entry->number(0), std::nullopt);
}

TEST_F(TerminfoEntryTest, FileSizeIsCappedAtOneMebibyte) {
    Bytes bytes = compile("tst", small_entry_source);
    // Trailing data stands where the extended section would be and is ignored.
    bytes.resize(max_terminfo_file_size, 0);
    const auto at_limit = std::filesystem::path(scratch_.path()) / "at-limit";
    testing::write_bytes(at_limit, bytes);
    EXPECT_TRUE(read_terminfo_file(at_limit));

    bytes.push_back(0);
    const auto over_limit = std::filesystem::path(scratch_.path()) / "over-limit";
    testing::write_bytes(over_limit, bytes);
    EXPECT_FALSE(read_terminfo_file(over_limit));
    // The parser applies the limit too, so it holds for bytes that did not come through the file
    // reader.
    EXPECT_FALSE(parse_terminfo_entry(bytes));

    EXPECT_FALSE(read_terminfo_file(std::filesystem::path(scratch_.path()) / "missing"));
    // A directory is not an entry file and gives no entry, as a missing path does.
    EXPECT_FALSE(read_terminfo_file(scratch_.path()));
}

}  // namespace
}  // namespace flatland::harness::detail
