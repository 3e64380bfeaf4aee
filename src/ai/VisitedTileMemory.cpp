#include "ai/VisitedTileMemory.h"

#include <algorithm>

namespace ai {

void VisitedTileMemory::recordTileVisit(int tileX, int tileZ, double now)
{
    const auto listed = std::find_if(m_visits.begin(), m_visits.end(),
                                     [&](const Visit& v) { return v.tileX == tileX && v.tileZ == tileZ; });
    if (listed != m_visits.end()) {
        listed->visitTime = now;
        return;
    }
    if (m_visits.size() >= kCapacity) {
        m_visits.erase(m_visits.begin());
    }
    m_visits.push_back({tileX, tileZ, now});
}

void VisitedTileMemory::setCurrentTile(int tileX, int tileZ, double now)
{
    m_currentTileX = tileX;
    m_currentTileZ = tileZ;
    m_currentTileTime = now;
}

float VisitedTileMemory::novelty(float x, float z, double now, float tileLength) const
{
    if (tileLength <= 0.0f) {
        return 1.0f;
    }
    const int tileX = static_cast<int>(x / tileLength), tileZ = static_cast<int>(z / tileLength);
    if (tileX == m_currentTileX && tileZ == m_currentTileZ) {
        return 0.0f;
    }
    for (const Visit& v : m_visits) {
        const double age = now - v.visitTime;
        if (v.tileX == tileX && v.tileZ == tileZ && age < kForgetSeconds) {
            return static_cast<float>(age / kForgetSeconds);
        }
    }
    return 1.0f;
}

bool VisitedTileMemory::currentTileOlderThan(double seconds, double now) const
{
    return m_currentTileX >= 0 && m_currentTileZ >= 0 && now - m_currentTileTime >= seconds;
}

} // namespace ai
