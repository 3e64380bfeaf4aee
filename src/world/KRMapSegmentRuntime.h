// The map's segments in a running session: every face drawn as part of one terrain ground
// mesh, the solid faces one static collider. Gives both back when destroyed, so it must go
// before the terrain chunks and the static object manager.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "world/KRTerrainVertex.h"
#include "world/core/KRMapSegment.h"

class KRStaticObjectManager;
class KRTerrainChunks;

class KRMapSegmentRuntime {
public:
    struct Dependencies {
        KRTerrainChunks* terrain = nullptr;              // receives the ground mesh; may be null
        KRStaticObjectManager* staticObjects = nullptr;  // receives the collider; may be null
        std::function<float(float, float)> groundHeight; // ground height at (x, z); may be empty
    };

    // None when there are no segments or nothing to hand them to.
    static std::unique_ptr<KRMapSegmentRuntime> forSession(const std::vector<KRMapSegment::Segment>& segments,
                                                           Dependencies dependencies);

    KRMapSegmentRuntime(const std::vector<KRMapSegment::Segment>& segments, Dependencies dependencies);
    ~KRMapSegmentRuntime();
    KRMapSegmentRuntime(const KRMapSegmentRuntime&) = delete;
    KRMapSegmentRuntime& operator=(const KRMapSegmentRuntime&) = delete;

    // A triangle list (no shared vertices) of every face, a double-sided face twice.
    static void buildGroundMesh(const std::vector<KRMapSegment::Segment>& segments,
                                const std::function<float(float, float)>& groundHeight,
                                std::vector<KRTerrainVertex>& vertices, std::vector<std::uint32_t>& indices);

    int groundMeshId() const { return m_groundMeshId; }
    std::int32_t colliderId() const { return m_colliderId; }

private:
    KRTerrainChunks* m_terrain;
    KRStaticObjectManager* m_staticObjects;
    std::function<float(float, float)> m_groundHeight;
    int m_groundMeshId = 0;
    std::int32_t m_colliderId = 0;
};
