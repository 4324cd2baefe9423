// Memory exhaustion is not a failed check: the process reports the request and aborts at
// once, wherever the allocation happened. Replacing the global allocation functions is the
// one place where every allocation of the program passes.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string_view>

namespace {

// Builds the message in a stack buffer and writes it straight to the descriptor, since a string or
// stream that allocated here would enter operator new again while memory is exhausted.
[[noreturn]] void allocation_failed(std::size_t size) noexcept {
    // 80 bytes hold the longest message: 21 for this text, at most 20 digits for a 64-bit size and
    // 13 for the tail make 54, so to_chars cannot run out of room.
    char text[80] = "memory allocation of ";
    // The - 1 drops the literal's NUL, so the digits follow the text directly.
    char* end = text + sizeof("memory allocation of ") - 1;
    end = std::to_chars(end, text + sizeof text, size).ptr;
    static constexpr char tail[] = " bytes failed";
    for (const char c : std::string_view(tail)) {
        *end++ = c;
    }
    // A failed or partial write changes nothing, as the process aborts next either way.
    [[maybe_unused]] const auto ignored =
        ::write(STDERR_FILENO, text, static_cast<std::size_t>(end - text));
    std::abort();
}

void* allocate(std::size_t size) noexcept {
    // malloc(0) may return null, which the callers would take for exhaustion, so an empty request
    // asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
    void* result = nullptr;
    // posix_memalign refuses alignments below the size of a pointer: with 8-byte pointers, a
    // request for 4 is raised to 8.
    const auto align = std::max(static_cast<std::size_t>(alignment), sizeof(void*));
    if (::posix_memalign(&result, align, size == 0 ? 1 : size) != 0) {
        return nullptr;
    }
    return result;
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* memory = allocate(size)) {
        return memory;
    }
    // Reached only on null. No std::bad_alloc is thrown and no new-handler is called, so callers
    // never see a failure.
    allocation_failed(size);
}

void* operator new[](std::size_t size) {
    if (void* memory = allocate(size)) {
        return memory;
    }
    allocation_failed(size);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* memory = allocate_aligned(size, alignment)) {
        return memory;
    }
    allocation_failed(size);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* memory = allocate_aligned(size, alignment)) {
        return memory;
    }
    allocation_failed(size);
}

// The non-throwing forms keep their contract: they report absence to their caller.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, alignment);
}

// Every form of delete ends in free, which accepts memory from both malloc and posix_memalign, so
// size and alignment can be ignored. An allocator change above must keep this pairing.
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
// The nothrow forms of delete are called when a constructor throws after a nothrow new.
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
