#include "world/KRObjectBillboards.h"

#include "platform/Camera.h"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <algorithm>
#include <cstring>

void KRObjectBillboards::setRange(float tiles)
{
    m_rangeTiles = std::clamp(tiles, 0.0f, kMaxRangeTiles);
}

float KRObjectBillboards::cutoff() const
{
    return m_rangeTiles > 0.0f ? m_rangeTiles * kTile : 0.0f;
}

float KRObjectBillboards::fadeHalf() const
{
    const float reach = m_rangeTiles * kTile;
    return reach > 0.0f ? std::max(0.1f * reach, 3.0f * kTile) : 0.0f;
}

bool KRObjectBillboards::cacheFits(const Camera& camera) const
{
    return m_cache.camera == &camera &&
           std::memcmp(&m_cache.projectionKey, &camera.projection, sizeof(glm::mat4)) == 0 &&
           glm::distance(camera.position, m_cache.position) < kMoveTolerance &&
           glm::dot(glm::normalize(camera.forward), m_cache.look) > kTurnTolerance;
}

const KRObjectBillboards::FarSpriteView& KRObjectBillboards::farSpriteView(const Camera& camera)
{
    if (cacheFits(camera)) return m_cache;
    glm::mat4 wide = camera.projection;
    wide[0][0] *= kWideningFactor;
    wide[1][1] *= kWideningFactor;
    m_cache.camera = &camera;
    m_cache.frustum = Frustum::fromMatrix(wide * camera.getViewMatrix());
    m_cache.projectionKey = camera.projection;
    m_cache.position = camera.position;
    m_cache.look = glm::normalize(camera.forward);
    m_cache.slack = kMoveTolerance;
    return m_cache;
}

glm::vec3 KRObjectBillboards::billboardNormal(const glm::vec3& look, const glm::vec3& up)
{
    const glm::vec3 right = glm::normalize(glm::cross(look, up));
    glm::vec2 flat(right.x, right.z);
    if (glm::dot(flat, flat) < 1e-6f) flat = {1.0f, 0.0f};
    flat = glm::normalize(flat);
    return {flat.y, 0.0f, -flat.x};
}
