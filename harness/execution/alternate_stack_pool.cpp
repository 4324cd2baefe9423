/*
 * A mutex-guarded free list of equally sized mappings: take() pops the one returned last and maps
 * another only when the list is empty, and give_back() pushes without unmapping.
 */
#include "execution/alternate_stack_pool.hpp"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>

namespace flatland::harness::detail {

AlternateStackPool& AlternateStackPool::instance() {
    static AlternateStackPool* const pool = new AlternateStackPool;
    return *pool;
}

std::size_t AlternateStackPool::stack_size() noexcept {
    return std::max<std::size_t>(128 * 1024, 4 * SIGSTKSZ);
}

void* AlternateStackPool::take() {
    {
        const std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            void* stack = free_.back();
            free_.pop_back();
            return stack;
        }
    }
    // The lock's block has ended here, so a slow mmap does not hold up other threads.
    void* stack =
        ::mmap(nullptr, stack_size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return stack == MAP_FAILED ? nullptr : stack;
}

void AlternateStackPool::give_back(void* stack) {
    const std::lock_guard lock(mutex_);
    free_.push_back(stack);
}

}  // namespace flatland::harness::detail
