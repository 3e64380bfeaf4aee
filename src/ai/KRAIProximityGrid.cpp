#include "ai/KRAIProximityGrid.h"

#include "ai/KRClassicAIController.h"

#include <algorithm>
#include <cmath>

namespace {

bool entersGrid(const KRClassicAIController* creature)
{
    return creature && !creature->dormant && !creature->dead &&
           (creature->config.walkSpeed > 0.0f || creature->config.runSpeed > 0.0f);
}

AIProximityEntry entryOf(const KRClassicAIController& creature, std::int32_t id)
{
    AIProximityEntry entry;
    entry.id = id;
    entry.x = creature.position.x;
    entry.y = creature.position.y;
    entry.z = creature.position.z;
    entry.behaviorType = static_cast<std::uint32_t>(creature.behaviorType);
    entry.state = static_cast<std::uint8_t>(static_cast<std::int32_t>(creature.state) & 0xff);
    entry.scale = creature.config.scale;
    entry.kindIndex = creature.kindIndex;
    return entry;
}

AIProximityEntry entryOf(const KRAIProximityGrid::ControlledBody& body, std::int32_t id)
{
    AIProximityEntry entry;
    entry.id = id;
    entry.x = body.position.x;
    entry.y = body.position.y;
    entry.z = body.position.z;
    entry.behaviorType = static_cast<std::uint32_t>(body.countsAs);
    entry.state = 1;
    entry.scale = body.scale;
    return entry;
}

std::uint32_t cellsCovering(float extent)
{
    return static_cast<std::uint32_t>(std::max(1.0f, std::ceil(extent / KRAIProximityGrid::kCellSize)));
}

} // namespace

void KRAIProximityGrid::build(const std::vector<KRClassicAIController*>& creatures,
                              const std::vector<ControlledBody>& bodies, float worldWidth, float worldHeight)
{
    m_width = cellsCovering(worldWidth);
    m_height = cellsCovering(worldHeight);
    std::vector<AIProximityEntry>& listed = m_listed;
    listed.clear();
    for (std::size_t index = 0; index < creatures.size(); ++index) {
        if (entersGrid(creatures[index])) listed.push_back(entryOf(*creatures[index], static_cast<std::int32_t>(index)));
    }
    for (std::size_t index = 0; index < bodies.size(); ++index) {
        listed.push_back(entryOf(bodies[index], -1 - static_cast<std::int32_t>(index)));
    }
    m_cellCount.assign(static_cast<std::size_t>(m_width) * m_height, 0u);
    for (const AIProximityEntry& entry : listed) ++m_cellCount[cellOf(entry.x, entry.z)];
    m_cellStart.assign(m_cellCount.size(), 0u);
    std::uint32_t running = 0;
    for (std::size_t cell = 0; cell < m_cellCount.size(); ++cell) {
        m_cellStart[cell] = running;
        running += m_cellCount[cell];
    }
    m_next = m_cellStart;
    m_entries.resize(listed.size());
    for (const AIProximityEntry& entry : listed) m_entries[m_next[cellOf(entry.x, entry.z)]++] = entry;
}

std::uint32_t KRAIProximityGrid::cellOf(float x, float z) const
{
    const auto clampCell = [](float coordinate, float perUnit, std::uint32_t cells) {
        const float cell = std::floor(coordinate * perUnit);
        return static_cast<std::uint32_t>(std::clamp(cell, 0.0f, static_cast<float>(cells - 1)));
    };
    return clampCell(z, m_cellsPerUnit, m_height) * m_width + clampCell(x, m_cellsPerUnit, m_width);
}
