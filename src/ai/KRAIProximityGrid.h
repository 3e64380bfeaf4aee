// The frame's index of where the creatures stand: a uniform grid of 800-unit cells over the map
// whose entries, 32 bytes each, are stored cell by cell. Built once a frame on the main thread
// after the creature tasks, then only read (by every AI worker at once) during the next frame.
#pragma once
#include "ai/BehaviorType.h"

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

class KRClassicAIController;

struct AIProximityEntry {
    std::int32_t id = 0;          // the creature's index in the frame's list; -1, -2, ... for bodies
    float x = 0.0f, y = 0.0f, z = 0.0f;
    std::uint32_t behaviorType = 0;
    std::uint8_t state = 0;       // low byte of the creature's state; 1 for a body
    std::uint8_t flags = 0;       // bit 0: dead
    std::uint8_t reserved[2] = {0, 0};
    float scale = 1.0f;
    std::int32_t kindIndex = -1;

    static constexpr std::uint8_t kDead = 1;
    bool isDead() const { return (flags & kDead) != 0; }
    BehaviorType type() const { return static_cast<BehaviorType>(behaviorType); }
};
static_assert(sizeof(AIProximityEntry) == 32, "the grid entry is 32 bytes");

class KRAIProximityGrid {
public:
    static constexpr float kCellSize = 800.0f;

    // A body a player controls that counts as a creature of that type.
    struct ControlledBody {
        glm::vec3 position{0.0f};
        BehaviorType countsAs = BehaviorType::AGGRESSIVE_PREDATOR;
        float scale = 1.0f;
    };

    // Rebuilds the grid over a map of that size (world units) from the frame's creatures (their
    // index is their id) and the controlled bodies. Creatures that are null, dormant, dead or
    // unable to move are left out. Positions off the grid count into its nearest cell.
    void build(const std::vector<KRClassicAIController*>& creatures, const std::vector<ControlledBody>& bodies,
               float worldWidth, float worldHeight);

    // Visits the entries of the 3 x 3 cells around the centre's cell whose horizontal distance
    // to it is within the radius, except the entry with the own id.
    template <typename Visitor>
    void forEachInRadius(const glm::vec3& centre, float radius, std::int32_t ownId, Visitor&& visit) const
    {
        if (m_width == 0 || m_height == 0) return;
        const int column = static_cast<int>(centre.x * m_cellsPerUnit);
        const int row = static_cast<int>(centre.z * m_cellsPerUnit);
        const float radiusSq = radius * radius;
        for (int r = row - 1; r <= row + 1; ++r) {
            if (r < 0 || r >= static_cast<int>(m_height)) continue;
            for (int c = column - 1; c <= column + 1; ++c) {
                if (c < 0 || c >= static_cast<int>(m_width)) continue;
                const std::uint32_t cell = static_cast<std::uint32_t>(r) * m_width + static_cast<std::uint32_t>(c);
                const std::uint32_t end = m_cellStart[cell] + m_cellCount[cell];
                for (std::uint32_t index = m_cellStart[cell]; index < end; ++index) {
                    const AIProximityEntry& entry = m_entries[index];
                    if (entry.id == ownId) continue;
                    const float dx = entry.x - centre.x;
                    const float dz = entry.z - centre.z;
                    const float distanceSq = dx * dx + dz * dz;
                    if (distanceSq <= radiusSq) visit(entry, distanceSq);
                }
            }
        }
    }

    float cellsPerUnit() const { return m_cellsPerUnit; }
    std::uint32_t width() const { return m_width; }
    std::uint32_t height() const { return m_height; }
    const std::vector<AIProximityEntry>& entries() const { return m_entries; }

private:
    std::uint32_t cellOf(float x, float z) const;

    float m_cellsPerUnit = 1.0f / kCellSize;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::vector<std::uint32_t> m_cellStart;
    std::vector<std::uint32_t> m_cellCount;
    std::vector<AIProximityEntry> m_entries;
    // Kept from build to build so that a frame allocates nothing once the sizes settle.
    std::vector<AIProximityEntry> m_listed;
    std::vector<std::uint32_t> m_next;
};
