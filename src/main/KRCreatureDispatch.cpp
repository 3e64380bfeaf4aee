#include "main/KRCreatureDispatch.h"

bool KRCreatureDispatch::run(const std::vector<std::uint64_t>& activeIndices, const KRServiceSeams& services,
                             const std::function<void(std::uint64_t)>& step)
{
    if (activeIndices.size() <= kMostOnTheCallingThread || services.aiWorkerCount() == 0) {
        for (const std::uint64_t index : activeIndices)
            step(index);
        return false;
    }
    services.aiParallelFor(activeIndices.size(), [&](std::size_t item) { step(activeIndices[item]); });
    return true;
}
