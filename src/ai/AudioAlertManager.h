// The session's list of live audio alerts: short-lived records of a sound at a place (a shot, a
// footstep, a creature's voice) that creatures and other listeners hear. Alerts are added and
// expired on the main thread only (the frame loop expires them once per frame); the AI workers
// read the list during the creature step, while nothing changes it, so the list has no lock.
// Creature code on a worker raises its alerts through the deferred audio queue
// (KRDeferredAudioQueue::pushAlert), which the main thread flushes.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

enum class AudioAlertType : std::int32_t {
    Gunshot = 0,
    Footstep = 1,
    Running = 2,
    Rustle = 3,
    Splash = 4,
    CreatureVoice = 5,
    Crash = 6,
    CreatureVoiceQuiet = 7,
};

struct AudioAlert {
    static constexpr float kSoundSpeed = 50.0f;   // world units per second

    glm::vec3 position{0.0f};
    float radius = 0.0f;      // farthest distance it is heard at (after the weather factor)
    float intensity = 0.0f;   // loudness at the source
    double time = 0.0;        // seconds, on the listeners' clock
    float duration = 0.0f;    // seconds
    AudioAlertType type = AudioAlertType::Gunshot;
    float speed = kSoundSpeed;
    std::uint64_t id = 0;
    glm::vec3 direction{0.0f};   // unit direction of travel (a bullet's flight), zero when none

    // The process-wide counter the identifiers come from.
    static std::atomic<std::uint64_t> s_nextId;

    bool aliveAt(double now) const { return now - time < duration; }
    // Loudness at a listener: fading with age and distance, 0 beyond the radius or once expired.
    float strengthAt(const glm::vec3& listener, double now) const;
};

class AudioAlertManager {
public:
    static constexpr std::size_t kMaxAlerts = 32;

    // A typed alert with the type's default intensity, radius and duration, scaled.
    void triggerAlert(const glm::vec3& position, AudioAlertType type, double time, float radiusScale = 1.0f,
                      float loudness = 1.0f);
    // Adds an alert (the oldest goes when the list is full); a position or value that is not a
    // number is refused with a log line.
    void triggerCustomAlert(const glm::vec3& position, float radius, float intensity, float duration,
                            AudioAlertType type, double time, const glm::vec3* direction = nullptr);
    // Removes every alert whose duration has run out by `now`, keeping the order of the rest.
    void update(double now);

    // Alerts alive at `now` whose sound front has reached the listener, in list order.
    std::vector<const AudioAlert*> getAlertsAt(const glm::vec3& listener, double now) const;
    // The strongest alert at the listener (strength above 0; the first on a tie), or null.
    const AudioAlert* getStrongestAlertAt(const glm::vec3& listener, double now) const;
    // The summed strength of all alerts at the listener, at most 1.
    float getTotalIntensityAt(const glm::vec3& listener, double now) const;

    // Bad weather shrinks hearing: the radius factor is 1 - intensity × (1 - reduction). Both are
    // held to 0..1; logs the values as given.
    void configureWeatherHearing(float reduction, float intensity);
    float weatherFactor() const;

    const std::vector<AudioAlert>& alerts() const { return m_alerts; }

private:
    std::vector<AudioAlert> m_alerts;   // oldest first
    float m_hearingReduction = 0.4f;
    float m_weatherIntensity = 0.0f;
};
