#include "world/KRMapSegmentRuntime.h"

#include <iostream>

#include "world/KRStaticObjectManager.h"
#include "world/KRTerrainChunks.h"

namespace {

constexpr float kDownFacing = -0.1f;
constexpr float kClearance = 2.0f;               // a vertex higher than this above the ground is clear of it
constexpr std::uint32_t kRotationShift = 16;
constexpr std::uint32_t kProjectionShift = 20;   // resolved projection plus one; 0 is for other ground meshes
constexpr std::uint32_t kClearOfGroundBit = 1u << 24;

bool clearOfGround(const KRMapSegment::Segment& segment, const KRMapSegment::Face& face,
                   const std::function<float(float, float)>& groundHeight)
{
    if (KRMapSegment::faceNormal(segment, face)[1] < kDownFacing) return true;
    if (!groundHeight) return false;
    for (std::uint32_t index : face.loop) {
        const KRMapSegment::GridPoint& p = segment.vertices[index];
        if (groundHeight(float(p[0]), float(p[2])) + kClearance < float(p[1])) return true;
    }
    return false;
}

KRTerrainVertex groundVertex(const KRMapSegment::MeshVertex& v, bool clear, float normalSign)
{
    KRTerrainVertex out;
    out.position = {v.position[0], v.position[1], v.position[2]};
    out.normal = glm::vec3(v.normal[0], v.normal[1], v.normal[2]) * normalSign;
    out.textureIds[0] = v.texture;
    out.textureIds[1] = (std::uint32_t(v.rotation & 3u) << kRotationShift) |
                        ((std::uint32_t(v.resolved) + 1u) << kProjectionShift) | (clear ? kClearOfGroundBit : 0u);
    return out;
}

void appendTriangle(const KRMapSegment::Mesh& mesh, std::size_t triangle, bool clear, bool back,
                    std::vector<KRTerrainVertex>& vertices, std::vector<std::uint32_t>& indices)
{
    for (std::size_t k = 0; k < 3; ++k) {
        const std::size_t corner = back ? 2 - k : k;
        indices.push_back(static_cast<std::uint32_t>(vertices.size()));
        vertices.push_back(groundVertex(mesh.vertices[mesh.indices[3 * triangle + corner]], clear, back ? -1.0f : 1.0f));
    }
}

} // namespace

std::unique_ptr<KRMapSegmentRuntime> KRMapSegmentRuntime::forSession(const std::vector<KRMapSegment::Segment>& segments,
                                                                     Dependencies dependencies)
{
    if (segments.empty() || (!dependencies.terrain && !dependencies.staticObjects)) return nullptr;
    return std::make_unique<KRMapSegmentRuntime>(segments, std::move(dependencies));
}

KRMapSegmentRuntime::KRMapSegmentRuntime(const std::vector<KRMapSegment::Segment>& segments, Dependencies dependencies)
    : m_terrain(dependencies.terrain), m_staticObjects(dependencies.staticObjects),
      m_groundHeight(std::move(dependencies.groundHeight))
{
    std::vector<KRTerrainVertex> vertices;
    std::vector<std::uint32_t> indices;
    buildGroundMesh(segments, m_groundHeight, vertices, indices);
    if (m_terrain) m_groundMeshId = m_terrain->addGroundMesh(vertices, indices);
    std::vector<KRMapSegment::Point> solid;
    for (const KRMapSegment::Segment& segment : segments) KRMapSegment::solidTriangles(segment, solid);
    if (m_staticObjects) {
        std::vector<glm::vec3> corners;
        corners.reserve(solid.size());
        for (const KRMapSegment::Point& p : solid) corners.push_back({p[0], p[1], p[2]});
        m_colliderId = m_staticObjects->addCollider(corners, "stone");
    }
    std::cout << "[Segments] " << segments.size() << " map segment(s), " << indices.size() / 3
              << " triangles drawn as ground, " << (m_colliderId != 0 ? solid.size() / 3 : 0) << " solid\n";
}

KRMapSegmentRuntime::~KRMapSegmentRuntime()
{
    if (m_staticObjects && m_colliderId != 0) m_staticObjects->removeCollider(m_colliderId);
    if (m_terrain && m_groundMeshId != 0) m_terrain->removeGroundMesh(m_groundMeshId);
}

void KRMapSegmentRuntime::buildGroundMesh(const std::vector<KRMapSegment::Segment>& segments,
                                          const std::function<float(float, float)>& groundHeight,
                                          std::vector<KRTerrainVertex>& vertices, std::vector<std::uint32_t>& indices)
{
    vertices.clear();
    indices.clear();
    KRMapSegment::Mesh mesh;
    for (const KRMapSegment::Segment& segment : segments) {
        KRMapSegment::triangulate(segment, mesh);
        std::vector<bool> clear;
        for (const KRMapSegment::Face& face : segment.faces) clear.push_back(clearOfGround(segment, face, groundHeight));
        for (std::size_t t = 0; t < mesh.triangleFaces.size(); ++t) {
            const KRMapSegment::Face& face = segment.faces[mesh.triangleFaces[t]];
            appendTriangle(mesh, t, clear[mesh.triangleFaces[t]], false, vertices, indices);
            if (face.flags & KRMapSegment::DoubleSided) appendTriangle(mesh, t, clear[mesh.triangleFaces[t]], true, vertices, indices);
        }
    }
}
