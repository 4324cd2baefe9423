/*
 * Decodes a compiled terminal entry in one pass from front to back. The header's sizes say how
 * many bytes each later section takes, so the sections must be read in their stored order. The
 * reader's position is the only state they share, and every section is checked for length before
 * it is consumed. A failed check gives nullopt and drops the partly filled entry. Lookups treat an
 * index beyond the stored arrays like an absent capability, so short entries need no special
 * handling.
 */
#include "console/terminfo_entry.hpp"

#include <cstdint>

namespace flatland::harness::detail {

namespace {

constexpr int magic_16_bit_numbers = 0x011A;
constexpr int magic_32_bit_numbers = 0x021E;
constexpr std::size_t header_size = 12;

// Bounds-checked little-endian reads; every access to the data goes through here.
class ByteReader {
  public:
    explicit ByteReader(std::span<const unsigned char> data) : data_(data) {}

    // Callers must ask this before a read or take, which do not test the length themselves.
    // Comparing with the bytes left, instead of adding count to position_, cannot overflow.
    bool has(std::size_t count) const { return count <= data_.size() - position_; }
    std::size_t position() const { return position_; }

    // The bytes 1A 01 give 0x1A | 0x0100 = 0x011A, and FF FF gives -1.
    std::int16_t read_i16() {
        const auto low = static_cast<unsigned>(data_[position_]);
        const auto high = static_cast<unsigned>(data_[position_ + 1]);
        position_ += 2;
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    }

    std::int32_t read_i32() {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(data_[position_ + i]) << (8 * i);
        }
        position_ += 4;
        return static_cast<std::int32_t>(value);
    }

    std::span<const unsigned char> take(std::size_t count) {
        const auto part = data_.subspan(position_, count);
        position_ += count;
        return part;
    }

  private:
    std::span<const unsigned char> data_;
    std::size_t position_ = 0;
};

struct Header {
    int magic;
    std::size_t names_size;
    std::size_t boolean_count;
    std::size_t number_count;
    std::size_t string_count;
    std::size_t string_table_size;
};

// Consumes exactly header_size bytes on success: the magic and five sizes, two bytes each.
std::optional<Header> read_header(ByteReader& reader) {
    if (!reader.has(header_size)) {
        return std::nullopt;
    }
    const int magic = reader.read_i16();
    if (magic != magic_16_bit_numbers && magic != magic_32_bit_numbers) {
        return std::nullopt;
    }
    std::int16_t sizes[5];
    for (auto& size : sizes) {
        size = reader.read_i16();
        // A negative size would turn into a huge std::size_t in the casts below.
        if (size < 0) {
            return std::nullopt;
        }
    }
    // A name is required: it is what the entry was looked up by.
    if (sizes[0] == 0) {
        return std::nullopt;
    }
    return Header{magic,
                  static_cast<std::size_t>(sizes[0]),
                  static_cast<std::size_t>(sizes[1]),
                  static_cast<std::size_t>(sizes[2]),
                  static_cast<std::size_t>(sizes[3]),
                  static_cast<std::size_t>(sizes[4])};
}

// The text up to the first NUL, or nullopt when the bytes hold none.
std::optional<std::string> terminated_text(std::span<const unsigned char> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == 0) {
            return std::string(reinterpret_cast<const char*>(bytes.data()), i);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string TerminfoEntry::primary_name() const {
    // Without a '|' find gives npos, and substr then returns the whole line.
    return names.substr(0, names.find('|'));
}

bool TerminfoEntry::boolean(std::size_t index) const {
    return index < booleans.size() && booleans[index];
}

std::optional<int> TerminfoEntry::number(std::size_t index) const {
    return index < numbers.size() ? numbers[index] : std::nullopt;
}

// The pointer refers into this entry, so it is valid only while the entry lives and its strings
// are left unchanged.
const std::string* TerminfoEntry::string(std::size_t index) const {
    if (index >= strings.size() || !strings[index]) {
        return nullptr;
    }
    return &*strings[index];
}

std::optional<TerminfoEntry> parse_terminfo_entry(std::span<const unsigned char> data) {
    if (data.size() > max_terminfo_file_size) {
        return std::nullopt;
    }
    ByteReader reader(data);
    const auto header = read_header(reader);
    if (!header) {
        return std::nullopt;
    }

    TerminfoEntry entry;

    if (!reader.has(header->names_size)) {
        return std::nullopt;
    }
    // The whole section is consumed even if the NUL comes early, so the next section still starts
    // at the right byte.
    auto names = terminated_text(reader.take(header->names_size));
    if (!names) {
        return std::nullopt;
    }
    entry.names = std::move(*names);

    if (!reader.has(header->boolean_count)) {
        return std::nullopt;
    }
    for (const unsigned char flag : reader.take(header->boolean_count)) {
        entry.booleans.push_back(flag == 1);
    }

    // Numbers start on an even offset.
    if (reader.position() % 2 != 0) {
        if (!reader.has(1)) {
            return std::nullopt;
        }
        reader.take(1);
    }

    const std::size_t number_size = header->magic == magic_32_bit_numbers ? 4 : 2;
    if (!reader.has(header->number_count * number_size)) {
        return std::nullopt;
    }
    entry.numbers.reserve(header->number_count);
    for (std::size_t i = 0; i < header->number_count; ++i) {
        const std::int32_t value = number_size == 4 ? reader.read_i32() : reader.read_i16();
        // -1 marks an absent number, -2 a cancelled one; no other negative value is valid.
        entry.numbers.push_back(value >= 0 ? std::optional<int>(value) : std::nullopt);
    }

    if (!reader.has(header->string_count * 2)) {
        return std::nullopt;
    }
    std::vector<std::int16_t> offsets;
    offsets.reserve(header->string_count);
    for (std::size_t i = 0; i < header->string_count; ++i) {
        offsets.push_back(reader.read_i16());
    }

    if (!reader.has(header->string_table_size)) {
        return std::nullopt;
    }
    const auto table = reader.take(header->string_table_size);
    entry.strings.reserve(offsets.size());
    // Each offset adds exactly one element, absent ones included, because capabilities are found
    // by their position in the array.
    for (const std::int16_t offset : offsets) {
        if (offset == -1 || offset == -2) {
            entry.strings.emplace_back();
            continue;
        }
        // An offset equal to the table size is refused too, as no byte is left there for even an
        // empty string's NUL.
        if (offset < 0 || static_cast<std::size_t>(offset) >= table.size()) {
            return std::nullopt;
        }
        auto text = terminated_text(table.subspan(static_cast<std::size_t>(offset)));
        if (!text) {
            return std::nullopt;
        }
        entry.strings.emplace_back(std::move(*text));
    }
    // Whatever follows (the extended section) is not needed.
    return entry;
}

}  // namespace flatland::harness::detail
