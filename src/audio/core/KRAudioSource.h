// A playable sound: the one object through which the game plays a sound. It holds its sound, its
// priority, whether the sound can be played, and the settings it is played with: mix category,
// gain, position, distance model and distance reverb. Sources are made and set from any thread;
// the process-wide listener they are heard by lives here too.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include <glm/vec3.hpp>

namespace libZQ2 {
class Sound;
}

class KRAudioSource {
public:
    enum Priority : std::int32_t { Low = 0, Normal = 1, High = 2 };
    // The mix group whose volume the sound follows.
    enum class Category : std::uint32_t {
        Effects = 0,
        Ambience = 1,
        Creatures = 2,
        Weapons = 3,
        Player = 4,
        Interface = 5,
    };

    // flag: accepted, no effect. Warns when a given sound has no samples, no rate or a channel
    // count other than 1 or 2; a null sound is unplayable without a word.
    KRAudioSource(std::shared_ptr<libZQ2::Sound> sound, Priority priority, bool flag);

    const std::shared_ptr<libZQ2::Sound>& getSound() const { return m_sound; }
    Priority getPriority() const { return m_priority; }
    void setPriority(Priority priority) { m_priority = priority; }
    bool isValid() const { return m_valid; }
    // Sample count ÷ channels ÷ frequency; 0 without a playable sound.
    double durationSeconds() const;

    // The category's word ("Effects" … "Interface"), "Unknown" for any other value.
    static const char* categoryName(Category category);

    // Distance reverb: wet from startDistance (at least 0) to endDistance (at least start + 1),
    // with the four mix weights (each 0 … 1): amount, far direct gain, far direct highs and
    // reverb high cut. It is on while the amount is above 0.
    struct DistanceReverb {
        float startDistance = 0.0f;
        float endDistance = 1.0f;
        std::array<float, 4> weights{1.0f, 0.55f, 0.3f, 0.45f};
        bool enabled = false;
    };

    // Playback, from any thread. play does nothing for an unplayable sound; both record the state
    // isPlaying reports until the audio engine reports its own.
    void play();
    void stop();
    bool isPlaying() const { return m_playing.load(std::memory_order_acquire); }

    // Gains above 1 (or not a number) become 1, with one warning per process for both setters.
    void setGain(float gain);
    // Plays without distance attenuation at gain.
    void setNoDistance(float gain);
    void setCategory(Category category) { m_category = category; }
    void setLooped(bool looped) { m_looped = looped; }
    void setClampDistance(int distance) { m_clampDistance = static_cast<float>(distance); }
    void setMaxDistance(int distance) { m_maxDistance = static_cast<float>(distance); }
    void setRolloffFactor(float rolloff) { m_rolloff = rolloff; }
    // The inverse distance model in place of the linear one.
    void setInverseDistanceModel(bool inverse) { m_inverseDistanceModel = inverse; }
    void setPosition(const glm::vec3& position) { m_position = position; }
    void setPosition(float x, float y, float z) { m_position = {x, y, z}; }
    void setDistanceReverb(float startDistance, float endDistance, float w0, float w1, float w2, float w3);

    Category getCategory() const { return m_category; }
    bool isNoDistance() const { return m_noDistance; }
    bool isLooped() const { return m_looped; }
    float getGain() const { return m_gain; }
    float getClampDistance() const { return m_clampDistance; }
    float getMaxDistance() const { return m_maxDistance; }
    float getRolloffFactor() const { return m_rolloff; }
    bool isInverseDistanceModel() const { return m_inverseDistanceModel; }
    const glm::vec3& getPosition() const { return m_position; }
    const DistanceReverb& getDistanceReverb() const { return m_reverb; }

    // The listener every source is heard by: where it stands and its unit axes, square to each
    // other. y is up; the listener starts at the origin looking along -z.
    struct Listener {
        glm::vec3 position{0.0f};
        glm::vec3 forward{0.0f, 0.0f, -1.0f};
        glm::vec3 right{1.0f, 0.0f, 0.0f};
        glm::vec3 up{0.0f, 1.0f, 0.0f};
    };
    // Any thread. A forward or up too short to point anywhere becomes (0, 0, -1) or (0, 1, 0);
    // up is made square to forward.
    static void setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up);
    static Listener getListener();
    static glm::vec3 getListenerPosition();

private:
    // Clamps a gain for the named setter, warning the first time a setter is given more than 1.
    static float cappedGain(const char* setter, float gain);

    std::shared_ptr<libZQ2::Sound> m_sound;
    Priority m_priority;
    bool m_valid;
    Category m_category = Category::Effects;
    bool m_noDistance = false;
    bool m_looped = false;
    bool m_inverseDistanceModel = false;
    float m_gain = 1.0f;
    float m_clampDistance = 32.0f;
    float m_maxDistance = 500.0f;
    float m_rolloff = 2.0f;
    glm::vec3 m_position{0.0f};
    DistanceReverb m_reverb;
    std::atomic<bool> m_playing{false};
};
