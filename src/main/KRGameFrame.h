// The session loop: one iteration is one game frame on the main thread. The loop test, the frame
// clock with its 0.25 s cap, the minimised-window sleep, the session's creatures on the AI pool, the
// fixed order of the frame's phases with their profiler scopes, and the end of every frame
// (present, verbose lines, limiter, reports).
// Phases whose subsystems are not part of this build are left out; the world's sky stands in for
// the world render when a window shows it.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>

#include "main/KRCreatureStage.h"
#include "main/KRDebugOverlayFeed.h"
#include "world/KRFoliagePushField.h"

struct KRProcessRecord;
struct KRSessionRecord;

// Screenshots keep the interface (the ImGui layer) when KR_SCREENSHOT_HUD was set, with any value,
// as the process started.
extern bool screenshotHud;

class KRGameFrame {
public:
    static constexpr double kMaxFrameSeconds = 0.25;
    static constexpr std::chrono::milliseconds kMinimisedSleep{50};
    static constexpr std::int32_t kVerboseFrames = 10;

    using Sleep = std::function<void(std::chrono::milliseconds)>;

    KRGameFrame(KRProcessRecord& process, KRSessionRecord& session, Sleep sleep = {});

    // Runs frames until the loop test says to leave. A standard exception out of a frame is
    // reported and ends the loop; any other leaves through the caller.
    void run();
    // Whether the session loop is left before the next frame: the window closes, the menu is asked
    // for, or (on a network guest) the host ended the hunt or was lost.
    bool shouldLeave();
    // One iteration: a frame, or a 50 ms sleep while the window has nothing to draw on.
    void runFrame();

    // The frame time: now - last, at most kMaxFrameSeconds.
    static double frameTime(double now, double last);
    // Whether the environment asks screenshots to keep the interface.
    static bool screenshotHudRequested();
    double lastFrameTime() const { return m_dt; }

private:
    bool drawable() const;
    void followHost();
    void runCreatures(double now);
    void beginScene();
    void interfaceFrame(double now);
    void updateCreatureServices(double now);
    void renderWorld();
    void present();
    void endOfFrame(double now, std::chrono::steady_clock::time_point frameStart);
    void report(double now);

    KRProcessRecord& m_process;
    KRSessionRecord& m_session;
    Sleep m_sleep;
    double m_last = 0.0;
    double m_dt = 0.0;
    double m_lastReport = 0.0;
    KRCreatureStage m_creatures;
    KRDebugOverlayFeed m_debugOverlay;
    KRFoliagePushField m_foliagePush;   // the bodies pushing through plants this frame
};
