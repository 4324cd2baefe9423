/*
 * Copies the address ranges of executable segments from the dynamic linker into a fixed array,
 * then scans it to translate between absolute addresses and offsets within an object.
 * map_loaded_code has to run first: it sets the program's path, resets the count and has
 * add_loaded_code append the entries. Both lookups only read the array and give nullopt while it
 * is empty. It has no lock, so a refill must not overlap a lookup.
 */
#include "execution/loaded_code_map.hpp"

#include <link.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstddef>

namespace flatland::harness::detail {
namespace {

struct LoadedCode {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    // Load address minus link-time address: with a bias of 0x7000, address 0x7123 is reported as
    // offset 0x123.
    std::uintptr_t bias = 0;
    const char* path = nullptr;
};
constexpr std::size_t max_loaded_code = 128;
std::array<LoadedCode, max_loaded_code> loaded_code;
std::size_t loaded_code_count = 0;
// The program itself comes without a name from the dynamic linker.
char executable_path[PATH_MAX + 1] = {};

int add_loaded_code(dl_phdr_info* info, std::size_t, void*) {
    const char* path = (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') ? info->dlpi_name
                                                                                  : executable_path;
    for (int i = 0; i < info->dlpi_phnum && loaded_code_count < max_loaded_code; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0) {
            const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
            loaded_code[loaded_code_count++] = {start, start + segment.p_memsz, info->dlpi_addr,
                                                path};
        }
    }
    // A non-zero return ends dl_iterate_phdr, so no further objects are visited once the table is
    // full.
    return loaded_code_count < max_loaded_code ? 0 : 1;
}

}  // namespace

void map_loaded_code() {
    const ssize_t length = ::readlink("/proc/self/exe", executable_path, PATH_MAX);
    // readlink adds no terminator and returns -1 on failure, which leaves an empty path here. The
    // array's extra byte leaves room for the terminator after PATH_MAX bytes.
    executable_path[length > 0 ? length : 0] = '\0';
    loaded_code_count = 0;
    ::dl_iterate_phdr(&add_loaded_code, nullptr);
}

std::optional<CodeLocation> locate_code(std::uintptr_t address) noexcept {
    for (std::size_t i = 0; i < loaded_code_count; ++i) {
        const LoadedCode& code = loaded_code[i];
        if (address >= code.start && address < code.end) {
            return CodeLocation{code.path, address - code.bias};
        }
    }
    return std::nullopt;
}

std::optional<std::uintptr_t> code_address(std::string_view object,
                                           std::uintptr_t offset) noexcept {
    for (std::size_t i = 0; i < loaded_code_count; ++i) {
        const LoadedCode& code = loaded_code[i];
        const std::uintptr_t address = code.bias + offset;
        if (object == code.path && address >= code.start && address < code.end) {
            return address;
        }
    }
    return std::nullopt;
}

}  // namespace flatland::harness::detail
