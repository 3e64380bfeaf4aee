// The running game's one pool of short-lived world particles: impact puffs, dust, splashes,
// mists, blood drops and sparks. A fixed number of records is simulated on the processor; an
// emission takes a dead slot, or recycles the particle nearest its end when every slot is alive,
// so emitting never fails and never allocates. The flip-book sheets the puff emitters need are
// loaded once after creation; until then those emitters emit nothing. Main thread only.
#pragma once
#include "world/KRParticle.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRRhiDevice;
class KRRhiTexture;

class KRParticleSystem {
public:
    // A value in [0, RAND_MAX], like the C library's rand(), which is the default.
    using RandomSource = std::function<int()>;
    using GroundHeight = std::function<float(const glm::vec3& position)>;
    using BloodLanded = std::function<void(const glm::vec3& position, const glm::vec3& color, float size)>;

    // How a footstep (or anything shedding loose matter) throws its dust.
    struct DustBurst {
        glm::vec3 color{1.0f};
        float colorJitter = 0.0f;
        float upSpeed = 1.0f;
        float spread = 1.0f;
        float minSize = 0.1f;
        float sizeRange = 0.0f;
        float lifeScale = 1.0f;
        float gravity = -9.8f;
        float scatter = 0.0f;     // radius of the spots the particles start from
        float minAlpha = 1.0f;
        float maxAlpha = 1.0f;
    };

    // A pool of maxParticles dead slots (at least one).
    KRParticleSystem(KRRhiDevice& device, std::size_t maxParticles, RandomSource random = {});
    ~KRParticleSystem();
    KRParticleSystem(const KRParticleSystem&) = delete;
    KRParticleSystem& operator=(const KRParticleSystem&) = delete;

    // Advances every live particle and the clock by dt seconds.
    void update(float dt);
    // The slot for a new particle, reset to a fresh record: the first dead slot from the cursor
    // on (wrapping), else the one with the least life left (the lowest index among ties).
    std::size_t findDeadParticle();
    // The wind on the ground plane (x is world x, y world z) and its strength, held to 0..1.
    void setWindState(const glm::vec2& direction, float strength);
    // Kills every particle.
    void clear();
    bool hasAnythingToDraw() const;
    std::size_t getActiveParticleCount() const;

    // The dust impact, smoke puff and ground burst flip-books; false (the later ones untried)
    // when one does not load.
    bool loadPuffSheets(const std::string& dustImpact, const std::string& smokePuff, const std::string& groundBurst);
    bool puffSheetsLoaded() const { return m_puffSheetsLoaded; }

    // ---- emitters ----
    // Two billowing puffs of a sheet type off a surface along its normal; nothing before the puff
    // sheets are loaded.
    void emitImpactPuff(const glm::vec3& position, const glm::vec3& normal, float scale, ParticleType type,
                        const glm::vec3& color);
    void emitWaterSplash(const glm::vec3& position, const glm::vec3& direction, int count, const glm::vec3& waterColor);
    void emitWaterMist(const glm::vec3& position, int count, const glm::vec3& waterColor);
    void emitFootstepDust(const glm::vec3& position, int count, const DustBurst& burst);

    GroundHeight groundHeightAt;   // may be empty: sparks and blood then fall through the ground
    BloodLanded onBloodLanded;     // may be empty

    const std::vector<KRParticle>& particles() const { return m_particles; }
    // The record of a slot findDeadParticle handed out, for the emitter to fill.
    KRParticle& particle(std::size_t slot) { return m_particles[slot]; }
    std::size_t cursor() const { return m_cursor; }
    double clock() const { return m_clock; }

private:
    struct SheetTarget;
    bool loadSheets(const SheetTarget* targets, std::size_t count, const char* tag);
    void stepParticle(KRParticle& particle, float dt);
    KRParticle& emit(const glm::vec3& position, const glm::vec3& velocity, const glm::vec3& color, float alpha,
                     float lifetime, float size);
    int draw(int n);          // an integer 0 .. n − 1
    float unit();             // 0 .. 0.99 in hundredths

    KRRhiDevice* m_device;
    std::vector<KRParticle> m_particles;
    std::size_t m_cursor = 0;
    RandomSource m_random;
    std::unique_ptr<KRRhiTexture> m_dustImpactSheet;
    std::unique_ptr<KRRhiTexture> m_smokePuffSheet;
    std::unique_ptr<KRRhiTexture> m_groundBurstSheet;
    bool m_puffSheetsLoaded = false;
    glm::vec2 m_windDirection{0.0f};
    float m_windStrength = 0.0f;
    double m_clock = 0.0;
};
