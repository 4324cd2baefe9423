/*
 * Adds glibc's in-use arena bytes to its separately counted mmapped bytes.
 */
#include "heap_in_use.hpp"

#include <malloc.h>

#include <cstddef>

namespace flatland::bench {

std::size_t heap_in_use() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

}  // namespace flatland::bench
