// A weapon's "spray" block: a liquid jet, toxic spray or burning stream drawn by particle
// layers, with its ballistic arc, what its landing leaves behind and the lights of its fire.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

struct KRSprayConfig {
    enum class ArtPacking : std::int32_t { Color = 0, Heat = 1, Density = 2 };

    // Flip-book art of one layer.
    struct Art {
        std::string sheet;                  // image file; empty: the particle system's own look
        std::int32_t columns = 1, rows = 1;
        std::int32_t frames = 0;            // 0: every cell
        ArtPacking packing = ArtPacking::Color;
        float fps = 0.0f;                   // 0: frames spread over each particle's life

        bool operator==(const Art&) const = default;
    };

    // One particle layer.
    struct Layer {
        float cone;                         // half-angle of the emission cone, degrees
        std::int32_t count;                 // particles per tenth of a second
        glm::vec2 size;                     // at birth and at death, world units
        float opacity;
        glm::vec2 speed;                    // lowest and highest, fractions of the stream's speed
        float life;                         // seconds; 0: the layer's fallback
        Art art;

        bool operator==(const Layer&) const = default;
    };

    struct Fire {
        struct Glow {
            std::int32_t lights = 2;
            float intensity = 5.0f;
            float range = 112.0f;           // world units
            float flicker = 0.35f;          // 0 to 1
            glm::vec3 color{1.0f, 0.55f, 0.22f};

            bool operator==(const Glow&) const = default;
        };
        bool enabled = false;
        glm::vec3 color{1.0f, 0.55f, 0.14f};
        float ignite = 0.08f;               // fraction of a stream particle's life before it burns
        float buoyancy = 14.0f;
        Layer flame{8.0f, 14, {2.0f, 24.0f}, 0.85f, {0.3f, 0.6f}, 0.75f, {}};
        Layer smoke{10.0f, 3, {6.0f, 36.0f}, 0.5f, {0.05f, 0.2f}, 3.5f, {}};
        glm::vec3 smokeColor{0.09f, 0.08f, 0.075f};
        float scorchSeconds = 60.0f;        // 0: no scorch
        float scorchSize = 1.0f;
        float scorchOpacity = 0.85f;
        float scorchEmber = 2.5f;
        glm::vec3 scorchColor{0.055f, 0.045f, 0.04f};
        glm::vec3 scorchSinge{0.24f, 0.15f, 0.08f};
        glm::vec3 scorchEmberColor{1.0f, 0.36f, 0.06f};
        Art scorchArt;
        Glow glow;
        float lingerGround = 1.5f;          // seconds flames linger on the ground; 0: none
        float lingerBody = 3.0f;            // seconds flames linger on a hit body; 0: none

        bool operator==(const Fire&) const = default;
    };

    bool enabled = false;
    glm::vec3 color{0.82f, 0.88f, 0.78f};
    float reach = 64.0f;                    // length of the stream, world units
    float life = 0.8f;                      // seconds a stream particle lives
    float rise = 0.5f;
    float wind = 0.6f;                      // 0 to 1
    float meander = 0.0f;                   // degrees
    float meanderHz = 1.2f;
    bool toxicEnabled = false;
    float toxicStrength = 5.0f;
    float toxicLife = 0.0f;
    float stain = 30.0f;                    // seconds a liquid stain lasts
    float gravity = 0.0f;
    Layer core{1.5f, 8, {0.5f, 2.5f}, 0.6f, {0.95f, 1.0f}, 0.0f, {}};
    Layer mist{10.0f, 6, {1.2f, 9.0f}, 0.3f, {0.35f, 0.85f}, 2.5f, {}};
    Fire fire;
    bool present = false;                   // the weapon had a boolean or object "spray"

    // Reads the weapon's "spray" key over the current values. A value the JSON library cannot
    // convert raises its type error.
    static void parse(const nlohmann::json& weapon, KRSprayConfig& config);
    // Replaces the five art sheets that are not empty through the mapper.
    static void resolvePaths(KRSprayConfig& config, const std::function<std::string(const std::string&)>& mapper);

    bool operator==(const KRSprayConfig&) const = default;
};
