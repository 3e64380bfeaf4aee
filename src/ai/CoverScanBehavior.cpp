#include "ai/CoverScanBehavior.h"

#include "ai/ISensoryQuery.h"
#include "ai/ITerrainQuery.h"

#include <algorithm>
#include <cmath>

namespace ai {

namespace {

constexpr float kBlockingWaterDepth = 5.0f;
constexpr float kHiddenCover = 0.7f;
constexpr float kOffsetPenalty = 0.3f;
constexpr float kScanDegrees = 0.017453292519943295f;

} // namespace

CoverScanBehavior::CoverScanBehavior(const Config& config, const ITerrainQuery* terrain)
    : BehaviorBase("CoverScan", config.priority), m_config(config), m_terrain(terrain)
{
}

void CoverScanBehavior::startScan(const glm::vec3& origin, const glm::vec3& threatEye)
{
    m_scanning = true;
    m_scanDone = false;
    m_nextRay = 0;
    m_origin = origin;
    m_threatEye = threatEye;
    m_result = Result{};
    m_baseHeading = std::atan2(threatEye.x - origin.x, threatEye.z - origin.z);
    m_rays.assign(static_cast<std::size_t>(std::max(m_config.rayCount, 0)), RayResult{});
}

bool CoverScanBehavior::isRelevant(const BehaviorContext& context) const
{
    return m_scanning && !context.flags->suppressed;
}

void CoverScanBehavior::evaluate(const BehaviorContext& context, FrameIntents&)
{
    if (m_scanning && !m_scanDone) {
        progressScan(context);
    }
}

void CoverScanBehavior::progressScan(const BehaviorContext&)
{
    if (m_terrain == nullptr || m_sensory == nullptr) {
        m_scanning = false;
        m_scanDone = true;
        return;
    }
    for (int cast = 0; cast < m_config.raysPerFrame && m_nextRay < m_config.rayCount; ++cast, ++m_nextRay) {
        m_rays[static_cast<std::size_t>(m_nextRay)] = castRay(m_nextRay);
    }
    if (m_nextRay >= m_config.rayCount) {
        finalizeScan();
    }
}

CoverScanBehavior::RayResult CoverScanBehavior::castRay(int index) const
{
    const float spread = fanHalfAngleRadians();
    const float fraction = m_config.rayCount > 1 ? static_cast<float>(index) / static_cast<float>(m_config.rayCount - 1) : 0.5f;
    RayResult ray;
    ray.angleOffset = -spread + 2.0f * spread * fraction;
    const float heading = m_baseHeading + ray.angleOffset;
    const glm::vec3 direction(std::sin(heading), 0.0f, std::cos(heading));
    const int samples = static_cast<int>(m_config.maxRayLength / m_config.stepLength);
    float weighted = 0.0f, totalWeight = 0.0f;
    int taken = 0;
    for (int j = 1; j <= samples; ++j) {
        const float distance = m_config.stepLength * static_cast<float>(j);
        glm::vec3 p = m_origin + direction * distance;
        if (!m_terrain->isValidPosition(p.x, p.z) || m_terrain->getSlopeAngleAt(p.x, p.z) > m_config.maxSlope ||
            m_terrain->getWaterDepthAt(p.x, p.z) > kBlockingWaterDepth) {
            break;
        }
        p.y = m_terrain->getHeightAt(p.x, p.z);
        float cover = m_sensory->getCoverFactorAt(p);
        if (!m_sensory->hasLineOfSight(p, m_threatEye) && cover < kHiddenCover) {
            cover = kHiddenCover;
        }
        const float weight = 1.0f + (m_config.farWeight - 1.0f) * (distance / m_config.maxRayLength);
        weighted += weight * cover;
        totalWeight += weight;
        ++taken;
    }
    ray.valid = taken == std::max(samples, 0);
    ray.score = totalWeight > 0.0f ? weighted / totalWeight : 0.0f;
    ray.destination = m_origin + direction * (m_config.maxRayLength * m_config.destinationFraction);
    ray.destination.y = m_terrain->getHeightAt(ray.destination.x, ray.destination.z);
    return ray;
}

void CoverScanBehavior::finalizeScan()
{
    m_scanDone = true;
    const float spread = fanHalfAngleRadians();
    const RayResult* direct = nullptr;
    const RayResult* best = nullptr;
    float bestWeighted = 0.0f;
    for (const RayResult& ray : m_rays) {
        if (!ray.valid) {
            continue;
        }
        if (direct == nullptr || std::abs(ray.angleOffset) < std::abs(direct->angleOffset)) {
            direct = &ray;
        }
        const float offsetShare = spread > 0.0f ? std::abs(ray.angleOffset) / spread : 0.0f;
        const float weighted = ray.score * (1.0f - kOffsetPenalty * offsetShare);
        if (best == nullptr || weighted > bestWeighted) {
            best = &ray;
            bestWeighted = weighted;
        }
    }
    m_result.directScore = direct ? direct->score : 0.0f;
    m_result.resultReady = true;
    m_result.flankFound = best != nullptr && bestWeighted - m_result.directScore >= m_config.minImprovement;
    if (m_result.flankFound) {
        m_result.flankSide = best->angleOffset < 0.0f ? -1 : 1;
        m_result.flankScore = best->score;
        m_result.flankDestination = best->destination;
        m_result.flankHeading = m_baseHeading + best->angleOffset;
    }
    m_scanning = false;
}

float CoverScanBehavior::fanHalfAngleRadians() const
{
    return m_config.fanHalfAngle * kScanDegrees;
}

} // namespace ai
