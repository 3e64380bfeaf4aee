// Stands in for the session's audio manager: records every sound it is asked to play, with its
// delay and the thread that asked, and plays nothing.
#pragma once
#include "audio/LocalAudioManager.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace krtest {

class RecordingAudioManager final : public LocalAudioManager {
public:
    struct Played {
        std::shared_ptr<KRAudioSource> source;
        double delay = 0.0;
        std::thread::id thread;
    };

    void playDelayed(std::shared_ptr<KRAudioSource> source, double delay) override;
    void stopAllAudio() override;
    void unbind() override;

    // Copies, safe while other threads play.
    std::vector<Played> played() const;
    std::vector<std::string> calls() const;   // "playDelayed", "stopAllAudio", "unbind" in order
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<Played> m_played;
    std::vector<std::string> m_calls;
};

} // namespace krtest
