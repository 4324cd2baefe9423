#pragma once

// The executable segments of the loaded objects (the program and its shared libraries), for
// naming a code address in a backtrace as object and offset, which addr2line turns into a
// function and a line. A signal handler cannot ask the dynamic linker, so the table is read
// beforehand and only looked up in the handler.

#include <cstdint>
#include <optional>
#include <string_view>

namespace flatland::harness::detail {

struct CodeLocation {
    std::string_view object;  // the file's path
    std::uintptr_t offset = 0;
};

// Reads the table anew (up to a fixed number of segments). Not in a signal handler.
void map_loaded_code();

// The object whose code holds `address`, and the offset in it; nullopt outside the table.
// Async-signal-safe.
std::optional<CodeLocation> locate_code(std::uintptr_t address) noexcept;

// The other way: where `offset` in `object` lies in this process, when the object is loaded
// here and the offset is in its code; for a crash that another run of this program walked.
std::optional<std::uintptr_t> code_address(std::string_view object, std::uintptr_t offset) noexcept;

}  // namespace flatland::harness::detail
