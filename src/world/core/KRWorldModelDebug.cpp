// Debug shapes of a world model's placements: the collision box and the collision cylinder that
// the object-info record describes, drawn over every placement.
#include "world/core/KRWorldModel.h"

#include "legacy/KRSimpleGeometry.h"
#include "world/core/IndexedMeshLoader.h"
#include "world/core/KRDebugShapes.h"

#include <algorithm>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>

namespace {

constexpr float kBoundsWireHalfWidth = 0.01f;
constexpr int kCylinderSegments = 16;
constexpr std::uint16_t kDebugWhiteTexel = 0xFFFF;
constexpr int kReportedCylinderCalls = 5;
constexpr std::size_t kReportedPlacements = 3;
// Object-info sizes are in 1/16 of a world unit; the radius across the cylinder is halved again.
constexpr float kInfoUnit = 16.0f;
const glm::vec3 kBoxColour{0.0f, 1.0f, 1.0f};
const glm::vec3 kCylinderColour{1.0f, 1.0f, 0.0f};

glm::mat4 placedAt(const glm::vec3& at, const glm::vec3& size)
{
    return glm::scale(glm::translate(glm::mat4(1.0f), at), size);
}

} // namespace

std::vector<glm::mat4> KRWorldModel::boundingBoxInstances() const
{
    const float radius = static_cast<float>(m_info.radius) / kInfoUnit;
    std::vector<glm::mat4> instances;
    if (radius <= 0.0f) {
        return instances;
    }
    const float height = static_cast<float>(m_info.yHi - m_info.yLo) / kInfoUnit;
    const float middle = static_cast<float>(m_info.yLo + m_info.yHi) / (2.0f * kInfoUnit);
    instances.reserve(m_placements.size());
    for (const Transform& placement : m_placements) {
        const glm::vec3& p = placement.position;
        instances.push_back(placedAt({p.x, p.y + middle, p.z}, {2.0f * radius, height, 2.0f * radius}));
    }
    return instances;
}

std::vector<glm::mat4> KRWorldModel::radiusCylinderInstances() const
{
    const float radius = static_cast<float>(m_info.radius) / (2.0f * kInfoUnit);
    std::vector<glm::mat4> instances;
    if (radius <= 0.0f) {
        return instances;
    }
    const float height = static_cast<float>(m_info.yHi - m_info.yLo) / kInfoUnit;
    const float bottom = static_cast<float>(m_info.yLo) / kInfoUnit;
    instances.reserve(m_placements.size());
    for (const Transform& placement : m_placements) {
        const glm::vec3& p = placement.position;
        instances.push_back(placedAt({p.x, p.y + bottom, p.z}, {radius, height, radius}));
    }
    return instances;
}

void KRWorldModel::renderBoundingBox(const glm::mat4& projectionView)
{
    static bool reported = false;
    if (!reported) {
        reported = true;
        std::cout << "🔍 Model debug info:\n"
                  << "   Has objectBOUND flag: " << (hasBoundingBox() ? "YES" : "NO") << "\n"
                  << "   Object flags: 0x" << std::hex << m_info.flags << std::dec << "\n"
                  << "   Transform instances: " << m_placements.size() << "\n"
                  << "   Object radius: " << m_info.radius << "\n"
                  << "   Object YLo/YHi: " << m_info.yLo << "/" << m_info.yHi << "\n";
    }
    const std::vector<glm::mat4> instances = boundingBoxInstances();
    if (!instances.empty()) {
        if (!m_debugBox) {
            m_debugBox = KRDebugShapes::makeGeometry(
                KRDebugShapes::generateWireframeBox(glm::vec3(-0.5f), glm::vec3(0.5f), kBoundsWireHalfWidth), kDebugWhiteTexel);
        }
        KRDebugShapes::drawInColour(*m_debugBox, instances, kBoxColour, false, projectionView,
                                    KRDebugShapes::blendedState());
    }
}

void KRWorldModel::renderRadiusCylinder(const glm::mat4& projectionView)
{
    const std::vector<glm::mat4> instances = radiusCylinderInstances();
    if (m_info.radius <= 0) {
        return;
    }
    static int calls = 0;
    if (calls < kReportedCylinderCalls) {
        ++calls;
        const float radius = static_cast<float>(m_info.radius) / (2.0f * kInfoUnit);
        const float height = static_cast<float>(m_info.yHi - m_info.yLo) / kInfoUnit;
        std::cout << "🟡 Radius debug " << calls << ": radius=" << radius << " height=" << height
                  << " aabb_width=" << 2.0f * radius << " aabb_depth=" << 2.0f * radius << " YLo=" << m_info.yLo
                  << " YHi=" << m_info.yHi << "\n";
        for (std::size_t i = 0; i < std::min(kReportedPlacements, m_placements.size()); ++i) {
            const glm::vec3& p = m_placements[i].position;
            std::cout << "   Instance " << i << " pos=[" << p.x << "," << p.y << "," << p.z << "]\n";
        }
    }
    if (!instances.empty()) {
        if (!m_debugCylinder) {
            m_debugCylinder = KRDebugShapes::makeGeometry(KRDebugShapes::generateCylinder(kCylinderSegments), kDebugWhiteTexel);
        }
        KRDebugShapes::drawInColour(*m_debugCylinder, instances, kCylinderColour, true, projectionView,
                                    KRDebugShapes::blendedState());
    }
}
