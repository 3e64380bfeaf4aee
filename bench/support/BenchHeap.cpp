#include "support/BenchHeap.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::int64_t> g_heapBytes{0};

} // namespace

std::int64_t benchHeapInUse() { return g_heapBytes.load(); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block != nullptr) g_heapBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    return block;
}

void* operator new(std::size_t size)
{
    void* block = operator new(size, std::nothrow);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void operator delete(void* block) noexcept
{
    if (block == nullptr) return;
    g_heapBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
