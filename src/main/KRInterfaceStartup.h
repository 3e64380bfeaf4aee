// The second stretch of start-up: the renderer choice, the video manager with the process-wide
// texture switches and the frame limiter, ImGui with its fonts, and the terms gate.
#pragma once
#include <cstdint>
#include <string>

#include "platform/window/KRPlatformWindow.h"

class KRGameConfiguration;
struct KRLaunchOptions;
struct KRProcessRecord;

class KRInterfaceStartup {
public:
    static constexpr std::int32_t kHeadlessFrameRate = 30;
    // The chat application the rich presence names.
    static constexpr const char* kPresenceApplicationId = "tarvok";

    // Video and interface; false when the video manager could not be made (the program then ends
    // with status 1). A declined terms gate ends the process here with status 0.
    static bool start(KRProcessRecord& process);

    // The renderer the launch options ask for when it is one, else the configured one (with a line).
    static std::string chooseRenderer(const std::string& requested, const std::string& configured);
    // Samples of the window's anti-aliasing: FXAA 4, MSAA 2x/4x/8x 2/4/8, anything else 0.
    static std::int32_t sampleCount(const std::string& antiAliasing);
    // The terms window for a desktop mode: each side capped (1040 x 800) less 80, else 960 x 720.
    static KRPlatformWindow::Size termsWindowSize(KRPlatformWindow::Size desktop);
    // The frame limiter's cap: 30 a second headless, else the configured limit (0, no cap, at least).
    static std::int32_t frameRateLimit(const KRProcessRecord& process);

private:
    static bool startVideo(KRProcessRecord& process);
    static void applyVideoSettings(KRProcessRecord& process);
    static void startImGui(KRProcessRecord& process);
    static void loadFonts(const std::string& basePath);
    static void passTermsGate(KRProcessRecord& process);
    // Rich presence, shown only for a windowed run whose configuration asks for it.
    static void startPresence(KRProcessRecord& process);
};
