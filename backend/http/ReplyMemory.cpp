/*
 * Counts held reply bytes and their peak with relaxed atomics. hold raises the peak by
 * compare-exchange, and release trims the heap once the held total is kTrimStep below the peak,
 * resetting the peak to it.
 */
#include "http/ReplyMemory.h"

#include <malloc.h>

namespace zalt::backend {

void ReplyMemory::hold(std::size_t bytes) {
    const std::size_t now = held_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    std::size_t peak = peak_.load(std::memory_order_relaxed);
    while (now > peak && !peak_.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void ReplyMemory::release(std::size_t bytes) {
    const std::size_t now = held_.fetch_sub(bytes, std::memory_order_relaxed) - bytes;
    std::size_t peak = peak_.load(std::memory_order_relaxed);
    if (peak >= now + kTrimStep && peak_.compare_exchange_strong(peak, now, std::memory_order_relaxed))
        malloc_trim(0);
}

} // namespace zalt::backend
