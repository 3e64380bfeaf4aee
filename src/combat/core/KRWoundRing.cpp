#include "combat/core/KRWoundRing.h"

#include <algorithm>
#include <limits>

#include <glm/geometric.hpp>

namespace {

bool isLive(const KRWoundSlot& slot) { return slot.time > -50.0f; }

bool isLiveBurn(const KRWoundSlot& slot) { return isLive(slot) && slot.kind == KRWoundRing::kBurn; }

// The first slot from the cursor, in ring order, that the predicate accepts; -1 when none does.
template <typename Accept>
int firstFromCursor(const KRWoundSlot* slots, int count, int cursor, Accept accept)
{
    for (int step = 0; step < count; ++step) {
        const int index = (cursor + step) % count;
        if (accept(slots[index])) {
            return index;
        }
    }
    return -1;
}

} // namespace

float KRWoundRing::mergedGate(float oldGate, float newGate)
{
    return std::min(std::max(oldGate, 3.0f * newGate), std::max(oldGate, newGate) + 0.15f * std::min(oldGate, newGate));
}

KRWoundRing::Placement KRWoundRing::place(const KRWoundSlot* slots, int count, int cursor, std::int32_t kind,
                                          const glm::vec3& restPosition, float gateRadius)
{
    if (kind == kBurn) {
        return placeBurn(slots, count, cursor, restPosition, gateRadius);
    }
    const int free = firstFromCursor(slots, count, cursor, [](const KRWoundSlot& slot) { return !isLiveBurn(slot); });
    return {free >= 0 ? free : cursor, false};
}

KRWoundRing::Placement KRWoundRing::placeBurn(const KRWoundSlot* slots, int count, int cursor,
                                              const glm::vec3& restPosition, float gateRadius)
{
    int nearest = -1;
    float nearestDistance = std::numeric_limits<float>::max();
    int liveBurns = 0;
    int oldestOther = -1;
    for (int i = 0; i < count; ++i) {
        if (isLiveBurn(slots[i])) {
            ++liveBurns;
            const float distance = glm::length(slots[i].restPosition - restPosition);
            if (distance < nearestDistance) {
                nearestDistance = distance;
                nearest = i;
            }
        } else if (isLive(slots[i]) && (oldestOther < 0 || slots[i].time < slots[oldestOther].time)) {
            oldestOther = i;
        }
    }
    const bool crowded = liveBurns >= std::min(count, 24);
    if (nearest >= 0 && (nearestDistance < 0.66f * (slots[nearest].gateRadius + gateRadius) || crowded)) {
        return {nearest, true};
    }
    const int empty = firstFromCursor(slots, count, cursor, [](const KRWoundSlot& slot) { return !isLive(slot); });
    if (empty >= 0) {
        return {empty, false};
    }
    if (oldestOther >= 0) {
        return {oldestOther, false};
    }
    if (nearest >= 0) {
        return {nearest, true};
    }
    return {cursor, false};
}
