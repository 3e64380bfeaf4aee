#include "world/KRTreeStrikeEffects.h"

#include "world/KRParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

namespace {

std::uint32_t& strikeGeneratorState()
{
    static std::uint32_t state = KRTreeStrikeEffects::kSeed;
    return state;
}

// The minimal standard generator: a draw in [0, 1).
float nextStrikeDraw()
{
    std::uint32_t& state = strikeGeneratorState();
    state = static_cast<std::uint32_t>(static_cast<std::uint64_t>(state) * 48271u % 2147483647u);
    return static_cast<float>(state - 1u) / 2147483648.0f;
}

bool strikeLogging()
{
    static const bool on = std::getenv("KR_TRUNK_FLEX_LOG") != nullptr;
    return on;
}

int roundedHalfAway(float value) { return static_cast<int>(std::round(value)); }

const glm::vec3 kLeafWaterColour(0.8f, 0.87f, 0.9f);

// A spot in the crown: round the trunk within 0.6 of the canopy, up its upper half, pushed along.
glm::vec3 crownClusterPoint(const KRTrunkFlexField::Strike& strike, float canopy, float strength)
{
    const float angle = glm::two_pi<float>() * nextStrikeDraw();
    const float radius = 0.6f * canopy * std::sqrt(nextStrikeDraw());
    const float heightShare = 0.5f + 0.4f * nextStrikeDraw();
    const float along = 0.1f * strike.tall * strength;
    return {strike.x + std::cos(angle) * radius + strike.dirX * along, strike.y + heightShare * strike.tall,
             strike.z + std::sin(angle) * radius + strike.dirZ * along};
}

} // namespace

KRTreeStrikeEffects::KRTreeStrikeEffects(Dependencies dependencies) : m_dependencies(std::move(dependencies)) {}

void KRTreeStrikeEffects::reseed(std::uint32_t state) { strikeGeneratorState() = state; }

void KRTreeStrikeEffects::onStrike(const KRTrunkFlexField::Strike& strike)
{
    KRParticleSystem* particles = m_dependencies.particles ? m_dependencies.particles() : nullptr;
    if (particles == nullptr || strike.tall <= 0.0f) return;
    const float strength = std::clamp(strike.strength, 0.0f, 1.0f);
    const float heaviness = std::clamp(strike.heaviness, 0.0f, 1.0f);
    const float canopy = std::clamp(strike.canopy, 3.0f, 60.0f);
    const int clusters = 3 + roundedHalfAway(2.0f * heaviness);
    shedDust(*particles, strike, strength, heaviness, canopy, clusters);
    const float wetness = m_dependencies.wetness ? std::clamp(m_dependencies.wetness(), 0.0f, 1.0f) : 0.0f;
    if (strikeLogging()) {
        std::cout << "[TreeStrike] at (" << strike.x << ", " << strike.z << ") strength " << strength << " heaviness "
                  << heaviness << " canopy " << canopy << " wet " << wetness << "\n";
    }
    if (wetness >= 0.05f) shedWater(*particles, strike, strength, heaviness, canopy, clusters, wetness);
}

void KRTreeStrikeEffects::shedDust(KRParticleSystem& particles, const KRTrunkFlexField::Strike& strike, float strength,
                                   float heaviness, float canopy, int clusters)
{
    const glm::vec3 shed = glm::normalize(glm::vec3(0.6f * strike.dirX, -0.8f, 0.6f * strike.dirZ));
    const int litter = std::max(std::min(roundedHalfAway(14.0f + 30.0f * strength * (heaviness + 0.5f)), 48) / clusters, 2);
    KRParticleSystem::DustBurst burst;
    burst.color = {0.3f, 0.3f, 0.18f};
    burst.colorJitter = 0.18f;
    burst.upSpeed = -0.6f;
    burst.spread = 2.0f + 3.0f * strength;
    burst.minSize = 0.5f;
    burst.sizeRange = 0.5f;
    burst.lifeScale = 3.5f;
    burst.gravity = -2.5f;
    burst.scatter = 0.4f * canopy;
    burst.minAlpha = 0.6f;
    burst.maxAlpha = 0.9f;
    for (int i = 0; i < clusters; ++i) {
        const glm::vec3 point = crownClusterPoint(strike, canopy, strength);
        particles.emitImpactPuff(point, shed, (0.18f + 0.12f * strength) * canopy, ParticleType::DustImpact,
                                 {0.5f, 0.46f, 0.36f});
        particles.emitFootstepDust(point, litter, burst);
    }
}

void KRTreeStrikeEffects::shedWater(KRParticleSystem& particles, const KRTrunkFlexField::Strike& strike,
                                    float strength, float heaviness, float canopy, int clusters, float wetness)
{
    const int drops =
        std::max(std::min(roundedHalfAway((0.6f + 0.6f * heaviness) * (30.0f + 70.0f * strength) * wetness), 120) / clusters, 2);
    const int splashes = std::max(drops / 3, 2);
    const int mist = roundedHalfAway(6.0f * strength * wetness) + 2;
    KRParticleSystem::DustBurst burst;
    burst.color = kLeafWaterColour;
    burst.colorJitter = 0.06f;
    burst.upSpeed = -4.0f;
    burst.spread = 1.5f;
    burst.minSize = 0.25f;
    burst.sizeRange = 0.2f;
    burst.lifeScale = 1.8f;
    burst.gravity = -22.0f;
    burst.scatter = 0.55f * canopy;
    burst.minAlpha = 0.55f;
    burst.maxAlpha = 0.9f;
    for (int i = 0; i < clusters; ++i) {
        const glm::vec3 point = crownClusterPoint(strike, canopy, strength);
        particles.emitWaterSplash(point, {-2.0f * strike.dirX, 0.0f, -2.0f * strike.dirZ}, splashes, kLeafWaterColour);
        particles.emitFootstepDust(point, drops, burst);
        particles.emitWaterMist(point, mist, kLeafWaterColour);
    }
}
