// One short-lived world particle as the particle pool holds it by value: where it is and how it
// moves, its colour and size, and how its alpha fades over the fraction of life it has left.
#pragma once
#include <cstdint>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// How a particle moves and is drawn; any other value moves and draws like Plain.
enum class ParticleType : std::int32_t {
    Plain = 0,
    Blood = 1,          // dies where it lands and reports the landing
    DustImpact = 2,
    SmokePuff = 3,
    GroundBurst = 4,
    BulletWater = 5,
    FootstepSplash = 6,
    WadeRipple = 7,
    Spark = 8,          // bounces off the ground
    Jet = 9,
    BurningDrop = 10,
    FlameLick = 11,
    Fireball = 12,
};

struct KRParticle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};      // world units a second
    glm::vec4 color{1.0f};         // alpha recomputed by every step
    float life = 0.0f;             // 1 at birth down to 0; alive while above 0
    float lifetime = 1.0f;         // seconds from birth to death
    float size = 1.0f;
    float sizeRate = 0.0f;         // size change a second
    float gravity = -9.8f;         // added to the vertical velocity; positive rises
    float drag = 0.98f;            // velocity factor of every step, whatever its length
    float fadePower = 2.0f;
    float windResponse = 0.0f;
    float opacity = 1.0f;          // alpha at full life
    ParticleType type = ParticleType::Plain;
    float ignition = 0.0f;         // burning drops: the age share at which they ignite
    float spin = 0.0f;             // fireballs: radians a second
    std::uint16_t art = 0;         // 0: no artist's sheet

    bool alive() const { return life > 0.0f; }
    // Moves, pulls down, drags, grows and ages the particle by dt seconds; nothing when dead.
    void update(float dt);
};
