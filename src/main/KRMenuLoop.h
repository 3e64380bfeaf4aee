// The outer loop's pass head and menu frames: each pass clears the session requests, decides the
// next session (at once without a menu, else through menu frames capped at 100 a second) and
// applies the menu's video settings before a session the menu prepared. Menu frames follow the
// window's size and draw through a post-processing chain of their own while the colour correction,
// HDR output or the calibration wizard needs one.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

#include "main/KRJoinDownload.h"
#include "main/KRMenuResults.h"
#include "platform/window/KRPlatformWindow.h"

class KRPostProcessing;
struct KRProcessRecord;

class KRMenuLoop {
public:
    static constexpr std::int32_t kMenuFrameCap = 100;
    static constexpr std::chrono::milliseconds kIdleSleep{50};

    using Sleep = std::function<void(std::chrono::milliseconds)>;

    KRMenuLoop(KRProcessRecord& process, KRMenuResults::Relaunch relaunch = {}, Sleep sleep = {});
    ~KRMenuLoop();

    // The head of a pass; false when the outer loop ends (the window closes, or nothing was chosen).
    bool nextSession();
    // One menu frame with its result handled.
    void runMenuFrame();
    // The join download the menu frames run.
    KRJoinDownload& joinDownload() { return m_download; }
    // The menu frames' post-processing chain; none until a frame needs it, and after a resize.
    const KRPostProcessing* menuPostProcessing() const { return m_menuPostProcessing.get(); }

private:
    bool runMenu();
    bool chooseTrophyArea();
    KRMenuSystem::Result rejoinWhenDue(KRMenuSystem::Result result, double now);
    void handleResult(KRMenuSystem::Result result);
    void showHostLobby(double now);
    void drawHostLobbyIndicator(const Network::NetworkManager& network);
    void applyMenuVideoSettings();
    void followFramebufferSize(const KRPlatformWindow::Size& size);
    bool menuNeedsPostProcessing() const;
    KRPostProcessing* beginMenuScene(const KRPlatformWindow::Size& size);
    void configureMenuPostProcessing(KRPostProcessing& post);

    KRProcessRecord& m_process;
    KRMenuResults::Relaunch m_relaunch;
    Sleep m_sleep;
    double m_lastFrame = 0.0;
    KRPlatformWindow::Size m_lastFramebuffer{0, 0};
    std::unique_ptr<KRPostProcessing> m_menuPostProcessing;
    bool m_menuPostProcessingFailed = false;   // not tried again until the window's size changes
    KRJoinDownload m_download;
    bool m_rejoining = false;                  // the join settings came from the rejoin record
};
