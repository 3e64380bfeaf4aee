// Sounds that creature code asks for while it runs on an AI worker. A worker must not start a
// sound itself: it queues the sound with its travel delay, and the main thread starts everything
// queued once per frame (flush) through the session's audio manager. The audio alerts those
// sounds raise wait here too: the alert list is changed on the main thread only.
#pragma once
#include "ai/AudioAlertManager.h"

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class KRAudioSource;
class LocalAudioManager;

class KRDeferredAudioQueue {
public:
    struct AudioCommand {
        std::shared_ptr<KRAudioSource> source;
        double delay = 0.0;   // seconds before it is heard: its travel time to the listener
    };

    // An audio alert to raise on a session's alert list.
    struct AlertCommand {
        std::shared_ptr<AudioAlertManager> alerts;
        glm::vec3 position{0.0f};
        float radius = 0.0f;
        float intensity = 0.0f;
        float duration = 0.0f;
        AudioAlertType type = AudioAlertType::CreatureVoice;
        double time = 0.0;   // when it was asked for
    };

    // Appends a sound; callable from any thread.
    void push(std::shared_ptr<KRAudioSource> source, double delay);
    // Appends an alert; callable from any thread.
    void pushAlert(AlertCommand alert);

    // Main thread only. Raises the queued alerts (raiseAlerts), then starts every queued sound in
    // the order pushed, with manager->playDelayed(source, delay), after letting go of the queue's
    // lock: a sound pushed meanwhile waits for the next flush. A null manager (a session without
    // audio) leaves the sounds queued.
    void flush(LocalAudioManager* manager);
    // Main thread only. Adds every queued alert to its list, in the order pushed.
    void raiseAlerts();

    // Drops every queued sound and alert.
    void clear();

private:
    // Moves the queued sounds into m_flushing, leaving the queue empty.
    void takeQueued();

    std::mutex m_mutex;
    std::vector<AudioCommand> m_queued;
    std::vector<AudioCommand> m_flushing;   // main thread only; kept for its capacity
    std::vector<AlertCommand> m_alerts;
};

// The process-wide queue of the AI workers' sounds, made on first use.
KRDeferredAudioQueue& getAIDeferredAudioQueue();
// Drops the process-wide queue's sounds (making the queue first if it was never made).
void clearAIDeferredAudioQueue();
