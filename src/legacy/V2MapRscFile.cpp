#include "legacy/V2MapRscFile.h"

#include "world/KRWorldModel.h"

#include <cstdio>

namespace {

template <typename Record>
const Record& clampedRecord(const std::vector<Record>& list, int index, const char* kind)
{
    static const Record empty{};
    if (list.empty()) {
        return empty;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        std::printf("ERROR! Attempted to access %s index %i (max %zu), clamping\n", kind, index, list.size());
        std::fflush(stdout);
        return index < 0 ? list.front() : list.back();
    }
    return list[static_cast<std::size_t>(index)];
}

} // namespace

V2MapRscFile::V2MapRscFile() = default;
V2MapRscFile::~V2MapRscFile() = default;

void V2MapRscFile::setFogZones(std::vector<RscFogZone> zones) { m_fogZones = std::move(zones); }
void V2MapRscFile::setWaterBodies(std::vector<KRWaterEntity> bodies) { m_waterBodies = std::move(bodies); }
void V2MapRscFile::setWorldModels(std::vector<std::unique_ptr<KRWorldModel>> models) { m_worldModels = std::move(models); }

const RscFogZone& V2MapRscFile::getFog(int index) const
{
    return clampedRecord(m_fogZones, index, "fog");
}

int V2MapRscFile::getWaterCount() const
{
    return static_cast<int>(m_waterBodies.size());
}

const KRWaterEntity& V2MapRscFile::getWater(int index) const
{
    return clampedRecord(m_waterBodies, index, "water");
}

int V2MapRscFile::getWorldModelCount() const
{
    return static_cast<int>(m_worldModels.size());
}

KRWorldModel* V2MapRscFile::getWorldModel(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_worldModels.size()) {
        return nullptr;
    }
    return m_worldModels[static_cast<std::size_t>(index)].get();
}
