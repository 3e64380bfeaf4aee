// Input of a possessed creature: look, movement through the creature's controls, the emote panel,
// calls and the map. Here: what the input manager drives.
#pragma once
#include <functional>
#include <memory>

struct KRInputFrame;
struct KRInputConfig;
class KRLocalPlayerController;

class KRCreatureInputHandler {
public:
    void SetLookAngles(float newYaw, float newPitch);
    void ProcessMouseLook(double dx, double dy);
    void ProcessGamepadLook(double dt);
    void ProcessInput(double dt, bool mapOpen);
    bool IsEmotePanelOpen() const { return emotePanelOpen; }
    // -1 when no slot is highlighted.
    int GetEmoteHighlight() const { return emoteHighlightValid ? emoteHighlight : -1; }

    const KRInputFrame* frame = nullptr;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float scrollAccumulator = 0.0f;
    bool emotePanelOpen = false;
    int emoteHighlight = 0;
    bool emoteHighlightValid = false;
    std::function<void()> onCall;
    std::function<void()> onMap;
    std::shared_ptr<KRLocalPlayerController> player;
    const KRInputConfig* config = nullptr;
};
