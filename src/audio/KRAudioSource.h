// A playable sound: the one object through which the game plays a sound. So far it holds its
// sound, its priority and whether the sound can be played; playback comes with the engine.
#pragma once
#include <cstdint>
#include <memory>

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

private:
    std::shared_ptr<libZQ2::Sound> m_sound;
    Priority m_priority;
    bool m_valid;
};
