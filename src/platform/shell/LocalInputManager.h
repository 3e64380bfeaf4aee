// The owner of the local player's input handlers and the router of each frame's input: pumps the
// window, applies mouse look at once, handles Escape and the pad's Start button, pad disconnects,
// and hands the frame to exactly one handler chain.
#pragma once
#include <functional>
#include <memory>

struct KRInputFrame;
struct KRInputConfig;
class KRPlatformWindow;
class GameInputHandler;
class KRCreatureInputHandler;
class KRBinocularsInputHandler;
class KREquipmentMenuInputHandler;
class KRHDRCalibrationInputHandler;
class KRRespawnChoiceInputHandler;
class KRLocalPlayerController;
class KRRadarSystem;
class KRUIRenderer;
class KRSessionRespawn;

class LocalInputManager {
public:
    static constexpr int kTraceLineLimit = 400;

    LocalInputManager();
    ~LocalInputManager();
    LocalInputManager(const LocalInputManager&) = delete;
    LocalInputManager& operator=(const LocalInputManager&) = delete;

    void Bind(std::shared_ptr<KRLocalPlayerController> newPlayer);
    void BindUIRenderer(KRUIRenderer* renderer);
    void BindRadarSystem(KRRadarSystem* newRadar);
    void BindInputConfig(const KRInputConfig* config);
    void BindSessionRespawn(KRSessionRespawn* respawn);
    void SetOnInteractCallback(std::function<bool()> callback);
    void SetOnAnimalCallCallback(std::function<void()> callback);
    void SetOnCreatureCallCallback(std::function<void()> callback);
    void SetOnCreatureMapCallback(std::function<void()> callback);

    // Pumps the window into this frame's input and turns the view by the pointer's motion.
    const KRInputFrame* PumpInput(KRPlatformWindow& window, bool interfaceHasMouse);
    void ProcessLocalInput(float dt);
    // Records the Escape state and gives the pad to the interface, on frames without ProcessLocalInput.
    void SyncEscapeState();
    void ResetInputEdgeState(const KRInputFrame* newFrame);
    void PollCinematicSkipInput();
    bool CheckSkipCinematic();

    bool IsEmotePanelOpen() const;
    int GetEmoteHighlight() const;
    bool GetWireframe() const;
    bool GetShowBoundingBoxes() const;
    bool GetShowPhysicsDebug() const;
    bool IsNoclip() const;
    void ResetDebugToggles();
    void ProcessDebugKeys(bool allowFlyToggle);
    void SetNetworkMode(bool on);
    void SetTrophyMode(bool on);
    void SetHDRCalibrationMode(bool on) { hdrCalibrationMode = on; }
    void SetLookAngles(float yaw, float pitch);
    float& GetHorizontalAngle();
    float& GetVerticalAngle();
    float GetScrollDelta() const;
    void ClearScrollDelta();
    void OnScroll(double x, double y);

    std::unique_ptr<GameInputHandler> game;
    std::unique_ptr<KRCreatureInputHandler> creature;
    std::unique_ptr<KRBinocularsInputHandler> binoculars;
    std::unique_ptr<KREquipmentMenuInputHandler> equipmentMenu;
    std::unique_ptr<KRHDRCalibrationInputHandler> hdrCalibration;
    bool hdrCalibrationMode = false;
    std::unique_ptr<KRRespawnChoiceInputHandler> respawnChoice;
    bool inputCaptured = false;
    std::shared_ptr<KRLocalPlayerController> player;
    bool possessing = false;
    KRRadarSystem* radar = nullptr;
    bool menu = false;
    bool networkMode = false;
    bool uiHasMouse = false;
    bool suspended = false;
    bool textEntry = false;
    bool escapeWasDown = false;
    const KRInputFrame* frame = nullptr;
    bool cinematicSkip = false;

private:
    void syncPossession();
    bool radarViewOpen() const;
    bool lookBlocked() const;
    bool escapePressed();
    void handleEscapeOrStart();
    void openPauseMenu();
    void setPauseMenu(bool open);
    void traceState();
    void routeToHandlers(float dt);
};

// The process's input manager, made before the entry point runs.
extern std::unique_ptr<LocalInputManager> input_manager;
