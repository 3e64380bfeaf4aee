// The particle system's emitters: each takes a slot per particle and writes the fields that give
// its burst the look and motion; every draw is a fresh one from the system's random source.
#include "world/KRParticleSystem.h"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

void KRParticleSystem::emitImpactPuff(const glm::vec3& position, const glm::vec3& normal, float scale,
                                      ParticleType type, const glm::vec3& color)
{
    if (!m_puffSheetsLoaded) return;
    for (int i = 0; i < 2; ++i) {
        const float r = unit();
        const glm::vec3 offset((unit() - 0.5f) * 0.3f * scale, 0.2f * scale * unit(), (unit() - 0.5f) * 0.3f * scale);
        const glm::vec3 at = position + normal * 0.25f * scale * (r + 0.5f) + offset;
        const float g = 2.0f + 3.0f * r;
        const glm::vec3 velocity(normal.x * g + 2.0f * (unit() - 0.5f), normal.y * g + r + 1.0f,
                                 normal.z * g + 2.0f * (unit() - 0.5f));
        const glm::vec3 tint = color * (0.9f + 0.2f * unit());
        const float lifetime = 0.9f + static_cast<float>(draw(60)) / 100.0f;
        KRParticle& puff = emit(at, velocity, tint, 0.85f, lifetime, (0.8f + static_cast<float>(draw(50)) / 100.0f) * scale);
        puff.sizeRate = 0.35f * scale;
        puff.gravity = -1.2f;
        puff.drag = 0.985f;
        puff.fadePower = 1.4f;
        puff.windResponse = 0.7f;
        puff.type = type;
    }
}

void KRParticleSystem::emitWaterSplash(const glm::vec3& position, const glm::vec3& direction, int count,
                                       const glm::vec3& waterColor)
{
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at = position + glm::vec3((unit() - 0.5f) * 0.5f, 0.1f * unit(), (unit() - 0.5f) * 0.5f);
        const float angle = static_cast<float>(draw(628)) / 100.0f;
        const float across = 0.4f + static_cast<float>(draw(30)) / 100.0f;
        const float up = 0.6f + static_cast<float>(draw(40)) / 100.0f;
        const float along = 0.4f + static_cast<float>(draw(30)) / 100.0f;
        const glm::vec3 throwDirection = glm::normalize(glm::vec3(std::cos(angle) * across, up, std::sin(angle) * along));
        const glm::vec3 velocity = throwDirection * (10.0f + static_cast<float>(draw(100)) / 10.0f) - 3.0f * direction;
        const glm::vec3 tint = glm::clamp((waterColor + (1.0f - waterColor) * 0.55f) *
                                              (0.7f + static_cast<float>(draw(30)) / 100.0f),
                                          0.0f, 1.0f);
        const float lifetime = 1.0f + static_cast<float>(draw(100)) / 100.0f;
        KRParticle& drop = emit(at, velocity, tint, 0.7f, lifetime, 0.08f + static_cast<float>(draw(100)) / 500.0f);
        drop.gravity = -25.0f - static_cast<float>(draw(100)) / 10.0f;
    }
}

void KRParticleSystem::emitWaterMist(const glm::vec3& position, int count, const glm::vec3& waterColor)
{
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at = position + glm::vec3((unit() - 0.5f) * 1.2f, 0.3f * unit(), (unit() - 0.5f) * 1.2f);
        const glm::vec3 velocity((unit() - 0.5f) * 2.2f, 1.6f + static_cast<float>(draw(100)) / 40.0f,
                                 (unit() - 0.5f) * 2.2f);
        const glm::vec3 tint = glm::clamp(((waterColor - 1.0f) * 0.55f + 1.0f) * (0.82f + 0.18f * unit()), 0.0f, 1.0f);
        const float lifetime = 0.7f + static_cast<float>(draw(80)) / 100.0f;
        KRParticle& mist = emit(at, velocity, tint, 1.0f, lifetime, 0.1f + static_cast<float>(draw(100)) / 400.0f);
        mist.sizeRate = 0.35f;
        mist.gravity = -1.0f;
        mist.drag = 0.965f;
        mist.fadePower = 2.4f;
        mist.windResponse = 1.1f;
    }
}

void KRParticleSystem::emitFootstepDust(const glm::vec3& position, int count, const DustBurst& burst)
{
    for (int i = 0; i < count; ++i) {
        const glm::vec3 at =
            position + glm::vec3((unit() - 0.5f) * burst.scatter, 0.05f * unit(), (unit() - 0.5f) * burst.scatter);
        const glm::vec3 velocity((unit() - 0.5f) * burst.spread,
                                 (0.6f + static_cast<float>(draw(100)) / 250.0f) * burst.upSpeed,
                                 (unit() - 0.5f) * burst.spread);
        const glm::vec3 tint = glm::clamp(burst.color * (1.0f + 2.0f * (unit() - 0.5f) * burst.colorJitter), 0.0f, 1.0f);
        const float alpha = burst.minAlpha + unit() * std::max(burst.maxAlpha - burst.minAlpha, 0.0f);
        const float lifetime = (0.7f + static_cast<float>(draw(60)) / 100.0f) * burst.lifeScale;
        KRParticle& mote = emit(at, velocity, tint, alpha, lifetime, burst.minSize + unit() * burst.sizeRange);
        mote.gravity = burst.gravity;
        mote.drag = 0.992f;
        mote.windResponse = 0.6f;
    }
}
