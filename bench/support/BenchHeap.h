// The heap a benchmark program holds, counted by replacements of operator new and delete that
// every allocation of the program goes through. Linked only into the benchmarks that weigh memory.
#pragma once
#include <cstdint>

// Bytes held through operator new, as the allocator rounds them.
std::int64_t benchHeapInUse();
