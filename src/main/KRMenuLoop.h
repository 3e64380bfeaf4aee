// The outer loop's pass head and menu frames: each pass clears the session requests, decides the
// next session (at once without a menu, else through menu frames capped at 100 a second) and
// applies the menu's video settings before a session the menu prepared.
#pragma once
#include <chrono>
#include <functional>

#include "main/KRMenuResults.h"

struct KRProcessRecord;

class KRMenuLoop {
public:
    static constexpr std::int32_t kMenuFrameCap = 100;
    static constexpr std::chrono::milliseconds kIdleSleep{50};

    using Sleep = std::function<void(std::chrono::milliseconds)>;

    KRMenuLoop(KRProcessRecord& process, KRMenuResults::Relaunch relaunch = {}, Sleep sleep = {});

    // The head of a pass; false when the outer loop ends (the window closes, or nothing was chosen).
    bool nextSession();
    // One menu frame with its result handled.
    void runMenuFrame();

private:
    bool runMenu();
    void applyMenuVideoSettings();

    KRProcessRecord& m_process;
    KRMenuResults::Relaunch m_relaunch;
    Sleep m_sleep;
    double m_lastFrame = 0.0;
};
