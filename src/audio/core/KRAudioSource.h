// A playable sound: the one object through which the game plays a sound. So far it holds its
// sound, its priority and whether the sound can be played; playback comes with the engine.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

namespace libZQ2 {
class Sound;
}

class KRAudioSource {
public:
    enum Priority : std::int32_t { Low = 0, Normal = 1, High = 2 };

    // flag: accepted, no effect. Warns when the sound has no samples or no rate.
    KRAudioSource(std::shared_ptr<libZQ2::Sound> sound, Priority priority, bool flag);

    const std::shared_ptr<libZQ2::Sound>& getSound() const { return m_sound; }
    Priority getPriority() const { return m_priority; }
    bool isValid() const { return m_valid; }
    // Sample count ÷ channels ÷ frequency; 0 without a playable sound.
    double durationSeconds() const;

    // Distance reverb: wet from startDistance (at least 0) to endDistance (at least start + 1),
    // with the four mix weights (each 0 … 1).
    struct DistanceReverb {
        float startDistance = 0.0f;
        float endDistance = 1.0f;
        std::array<float, 4> weights{};
        bool enabled = false;
    };

    // Plays without distance attenuation at gain (above 1 clamped, warned once per process).
    void setNoDistance(float gain);
    void setLooped(bool looped) { m_looped = looped; }
    void setGain(float gain) { m_gain = gain; }
    void setClampDistance(float distance) { m_clampDistance = distance; }
    void setMaxDistance(float distance) { m_maxDistance = distance; }
    void setPosition(const glm::vec3& position) { m_position = position; }
    void setDistanceReverb(float startDistance, float endDistance, float w0, float w1, float w2, float w3);

    bool isNoDistance() const { return m_noDistance; }
    bool isLooped() const { return m_looped; }
    float getGain() const { return m_gain; }
    float getClampDistance() const { return m_clampDistance; }
    float getMaxDistance() const { return m_maxDistance; }
    const glm::vec3& getPosition() const { return m_position; }
    const DistanceReverb& getDistanceReverb() const { return m_reverb; }

private:
    std::shared_ptr<libZQ2::Sound> m_sound;
    Priority m_priority;
    bool m_valid;
    bool m_noDistance = false;
    bool m_looped = false;
    float m_gain = 1.0f;
    float m_clampDistance = 1.0f;
    float m_maxDistance = 1000.0f;
    glm::vec3 m_position{0.0f};
    DistanceReverb m_reverb;
};
