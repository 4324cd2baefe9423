#pragma once

// Bytes of heap held by the process right now, as the allocator counts them (requested sizes
// rounded up to its chunk sizes, headers included, large mapped blocks too). Differences of
// this figure measure what a container allocated, whatever allocator interface it has.

#include <cstddef>

namespace flatland::bench {

std::size_t heap_in_use();

}  // namespace flatland::bench
