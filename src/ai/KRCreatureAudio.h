// How a creature is heard: its clip voices, the voice of its current clip once per frame, and
// the one way its sounds are played. A sound asked for while the creature runs on an AI worker
// waits in the deferred audio queue for the main thread; on the main thread the session's audio
// manager plays it after its travel time to the listener.
#pragma once
#include "ai/KRAnimationVoices.h"

#include <functional>
#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class AudioAlertManager;
class KRDeferredAudioQueue;
class LocalAudioManager;
struct ClassicAIConfig;

class KRCreatureAudio {
public:
    // What the creature's frame tells its voice: its clip and pose, already read from its phase.
    struct Frame {
        double time = 0.0;            // game time, seconds
        glm::vec2 listenerTiles{0.0f};   // the observer, in tiles (x, z)
        glm::vec3 position{0.0f};     // the creature, world units
        glm::vec3 soundPosition{0.0f};   // where its voice sounds from
        std::string clip;             // the current clip
        bool clipLoops = false;
        double clipSeconds = 0.0;     // one pass of the clip; 0 for a clip without frames or rate
        bool movement = false;        // running, walking, swimming or flying
        bool repeat = false;          // a clip whose sound repeats (feeding, sleeping)
        bool flying = false;          // flying up or down
        bool muted = false;           // swimming without its swim clip, or a water creature on land
        bool silent = false;          // without a model or a map
        double spawnTime = 0.0;
        bool inHerd = false;
    };

    // queue: where sounds asked for on workers wait (the process-wide one by default).
    explicit KRCreatureAudio(KRDeferredAudioQueue& queue);

    KRAnimationVoices& voices() { return m_voices; }
    void setAudioManager(std::shared_ptr<LocalAudioManager> manager) { m_manager = std::move(manager); }
    void setAlerts(std::shared_ptr<AudioAlertManager> alerts) { m_alerts = std::move(alerts); }
    // Set while the creature is updated on an AI worker.
    void setDeferAudio(bool defer) { m_deferAudio = defer; }
    // The uniform draw in 0..1 of the movement sound chance (the creature's own stream).
    void setUniformSource(std::function<float()> uniform) { m_uniform = std::move(uniform); }

    // Plays a prepared source after its travel time: queued on a worker, through the audio
    // manager otherwise, at once without one. Herd members' voices are kept before others'.
    void playDeferred(const std::shared_ptr<KRAudioSource>& source, bool inHerd);
    // The current clip's voice for this frame (main thread): played when the clip changes, and
    // again at the clip's rhythm for movement and repeating sounds; nothing in the first second
    // after spawning.
    void update(const Frame& frame, const ClassicAIConfig& config);

    const std::string& lastSoundedClip() const { return m_lastSoundedClip; }
    // A clip voiced elsewhere (a hop's), so that update does not sound it again.
    void noteSoundedClip(const std::string& clip) { m_lastSoundedClip = clip; }
    void noteSoundTime(double time) { m_lastSoundTime = time; }

private:
    struct Range;
    Range rangeOf(const Frame& frame, const ClassicAIConfig& config) const;
    bool repeatDue(const Frame& frame, const ClassicAIConfig& config);
    // Places the source, gives it the voice or movement settings, plays it and raises the alert
    // a clip voice gives.
    void sound(const std::shared_ptr<KRAudioSource>& source, const Frame& frame, const ClassicAIConfig& config,
               const Range& range);

    KRDeferredAudioQueue& m_queue;
    KRAnimationVoices m_voices;
    std::shared_ptr<LocalAudioManager> m_manager;
    std::shared_ptr<AudioAlertManager> m_alerts;
    std::function<float()> m_uniform;
    std::string m_lastSoundedClip;
    double m_lastSoundTime = 0.0;
    bool m_deferAudio = false;
};
