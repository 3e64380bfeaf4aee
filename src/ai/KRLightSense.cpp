#include "ai/KRLightSense.h"

#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace {

constexpr float kAtTheLight = 0.001f;
constexpr float kBrightnessDivisor = 6.0f;
constexpr float kMostMisplacementDegrees = 45.0f;

} // namespace

KRLightSense::KRLightSense(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRLightSense::update(double now)
{
    m_lights.clear();
    if (m_dependencies.heldLight) {
        if (const std::optional<KRLightSource> held = m_dependencies.heldLight()) {
            const std::uint8_t owner = m_dependencies.localPlayerId ? m_dependencies.localPlayerId() : 0;
            m_lights.push_back({*held, owner, false});
        }
    }
    if (m_dependencies.collectLights) m_dependencies.collectLights(now, m_lights);
}

float KRLightSense::irradiance(const KRLightSource& light, const glm::vec3& point, float radius)
{
    const glm::vec3 toPoint = point - light.position;
    const float distance = glm::length(toPoint);
    if (distance < kAtTheLight) return 1.0f;
    if (!(light.range > 0.0f)) return 0.0f;
    const float reach = std::max(0.0f, distance - radius);
    if (reach >= light.range) return 0.0f;
    float cone = 1.0f;
    if (light.kind == 1) {
        const float axisLength = glm::length(light.direction);
        if (!(axisLength > 1e-6f)) return 0.0f;
        const float cosine = std::clamp(glm::dot(light.direction / axisLength, toPoint / distance), -1.0f, 1.0f);
        float angle = std::acos(cosine) / KRHeading::kDegree;
        if (radius > 0.0f && radius < distance) angle -= std::asin(radius / distance) / KRHeading::kDegree;
        const float inner = light.innerConeDegrees, outer = light.outerConeDegrees;
        if (angle >= outer) return 0.0f;
        if (angle > inner && outer >= inner && outer != inner) cone = 1.0f - (angle - inner) / (outer - inner);
    }
    return std::clamp((1.0f - reach / light.range) * cone * light.intensity / kBrightnessDivisor, 0.0f, 1.0f);
}

bool KRLightSense::obstructed(const Light& light, const glm::vec3& point, float radius) const
{
    const glm::vec3 toPoint = point - light.source.position;
    const float distance = glm::length(toPoint);
    if (!(distance > kAtTheLight) || !m_dependencies.occluderDistance) return false;
    return m_dependencies.occluderDistance(light.source.position, toPoint / distance, distance) < distance - radius;
}

std::optional<KRLightStimulus> KRLightSense::at(const glm::vec3& point, float radius) const
{
    std::optional<KRLightStimulus> best;
    for (const Light& light : m_lights) {
        const float strength = irradiance(light.source, point, radius);
        if (!(strength > 0.0f) || (best && !(strength > best->intensity))) continue;
        if (obstructed(light, point, radius)) continue;
        const glm::vec3 toLight = light.source.position - point;
        const float distance = glm::length(toLight);
        KRLightStimulus stimulus;
        stimulus.intensity = strength;
        stimulus.color = light.source.color;
        stimulus.direction = distance > 0.0f ? toLight / distance : glm::vec3(0.0f, 0.0f, 1.0f);
        stimulus.distance = distance;
        stimulus.lightPosition = light.source.position;
        stimulus.ownerId = light.ownerId;
        stimulus.ownerIsHunter = light.ownerIsHunter;
        best = stimulus;
    }
    return best;
}

KRLightStimulus KRLightSense::meter(const KRLightStimulus& stimulus, float scale, bool inFieldOfView, float jitter)
{
    KRLightStimulus perceived = stimulus;
    const glm::vec3 point = stimulus.lightPosition - stimulus.direction * stimulus.distance;
    perceived.intensity = std::clamp(scale * (inFieldOfView ? 1.0f : 0.5f) * stimulus.intensity, 0.0f, 1.0f);
    const float uncertainty = 1.0f - std::clamp(scale * stimulus.intensity, 0.0f, 1.0f);
    const float sway = std::clamp(jitter, -1.0f, 1.0f);
    const float turn = sway * uncertainty * kMostMisplacementDegrees * KRHeading::kDegree;
    const float c = std::cos(turn), s = std::sin(turn);
    const glm::vec3 d = stimulus.direction;
    perceived.direction = {d.x * c + d.z * s, d.y, -d.x * s + d.z * c};
    perceived.distance = stimulus.distance * (1.0f + uncertainty * 0.5f * sway);
    perceived.lightPosition = point + perceived.direction * perceived.distance;
    return perceived;
}
