// The process's audio manager as the game drives it: it starts one-shot sounds, now or after a
// delay, silences every voice at the end of a session and lets go of the session's listener. A
// build without an audio engine has none.
#pragma once
#include <memory>

class KRAudioSource;

class LocalAudioManager {
public:
    virtual ~LocalAudioManager() = default;
    // Plays the source once: at once when the delay (seconds) is not above 0, else after it.
    // Callable from any thread; a null source is ignored.
    virtual void playDelayed(std::shared_ptr<KRAudioSource> source, double delay) = 0;
    virtual void stopAllAudio() = 0;
    virtual void unbind() = 0;
};
