// The process's audio manager as the entry point drives it: it silences every voice at the end of a
// session and lets go of the session's listener. A build without an audio engine has none.
#pragma once

class LocalAudioManager {
public:
    virtual ~LocalAudioManager() = default;
    virtual void stopAllAudio() = 0;
    virtual void unbind() = 0;
};
