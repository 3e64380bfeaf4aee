// How a frame runs the AI step of its active creatures: on the AI worker pool when more than seven
// are active and the pool has workers, else one after another on the calling thread. The list of
// active creatures keeps its storage from frame to frame; workers only read it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "main/KRServiceSeams.h"

class KRCreatureDispatch {
public:
    static constexpr std::size_t kMostOnTheCallingThread = 7;

    // Runs step for every index of the list; true when the pool ran them.
    static bool run(const std::vector<std::uint64_t>& activeIndices, const KRServiceSeams& services,
                    const std::function<void(std::uint64_t)>& step);
};
