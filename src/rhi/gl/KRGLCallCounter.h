// Counts the OpenGL calls the back end makes: a total always, and per entry point while recording.
#pragma once
#include <cstdint>
#include <map>
#include <string>

class KRGLCallCounter {
public:
    // Called before every GL call of the back end with the entry point's name.
    static void note(const char* name)
    {
        ++s_total;
        if (s_recording)
            record(name);
    }
    static std::uint64_t total() { return s_total; }
    // Starts counting per entry point from zero.
    static void startRecording();
    static void stopRecording();
    // Calls per entry point since startRecording.
    static const std::map<std::string, std::uint64_t>& recorded();
    static std::uint64_t recorded(const std::string& name);

private:
    static void record(const char* name);
    static inline std::uint64_t s_total = 0;
    static inline bool s_recording = false;
};
