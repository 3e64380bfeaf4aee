// Stands in for the map's trail layer: records every stamp queued, from any thread.
#pragma once
#include "world/KRTrailMap.h"

#include <mutex>
#include <vector>

namespace krtest {

class RecordingTrailMap final : public KRTrailMap {
public:
    struct Stamp {
        float x, z, radius, strength;
        TrailStampType type;
        bool operator==(const Stamp&) const = default;
    };

    using KRTrailMap::queueStamp;
    void queueStamp(float x, float z, float radius, float strength, TrailStampType type) override;

    std::vector<Stamp> stamps() const;   // in the order queued

private:
    mutable std::mutex m_mutex;
    std::vector<Stamp> m_stamps;
};

} // namespace krtest
