// What a heavy body striking a tree's trunk shakes loose: canopy dust and falling litter from a
// few clusters in the crown and, when the world is wet, a shower of water from the leaves. One
// generator (the minimal standard one, from 32485) serves every strike of the process.
#pragma once
#include "world/KRTrunkFlexField.h"

#include <cstdint>
#include <functional>

class KRParticleSystem;

class KRTreeStrikeEffects {
public:
    struct Dependencies {
        std::function<KRParticleSystem*()> particles;   // may answer null
        std::function<float()> wetness;                 // how wet the world is, 0..1; may be empty
    };

    static constexpr std::uint32_t kSeed = 32485;

    explicit KRTreeStrikeEffects(Dependencies dependencies);

    // The dust, litter and (wet) leaf shower of one strike; nothing without a particle system or
    // for a tree of no height.
    void onStrike(const KRTrunkFlexField::Strike& strike);

    // Restarts the shared generator (tests).
    static void reseed(std::uint32_t state = kSeed);

private:
    void shedDust(KRParticleSystem& particles, const KRTrunkFlexField::Strike& strike, float strength, float heaviness,
                  float canopy, int clusters);
    void shedWater(KRParticleSystem& particles, const KRTrunkFlexField::Strike& strike, float strength,
                   float heaviness, float canopy, int clusters, float wetness);

    Dependencies m_dependencies;
};
