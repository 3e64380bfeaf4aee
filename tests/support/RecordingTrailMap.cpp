#include "support/RecordingTrailMap.h"

namespace krtest {

void RecordingTrailMap::queueStamp(float x, float z, float radius, float strength, TrailStampType type)
{
    std::lock_guard lock(m_mutex);
    m_stamps.push_back({x, z, radius, strength, type});
}

std::vector<RecordingTrailMap::Stamp> RecordingTrailMap::stamps() const
{
    std::lock_guard lock(m_mutex);
    return m_stamps;
}

} // namespace krtest
