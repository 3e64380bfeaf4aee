// Turns one frame of input into the on-foot hunter's actions: movement and swimming, look, jumping
// and crouching, run and sprint, the weapon, equipment, calls, map, binoculars, weapon slots, the fly
// camera and the debug toggles. Angles in degrees; "now" is the process clock in seconds.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <memory>

#include <glm/glm.hpp>

#include "config/core/KRInputConfig.h"
#include "platform/KRGamepadEdges.h"

struct KRInputFrame;
class KRLocalPlayerController;
class KRUIRenderer;
class KRRadarSystem;

class GameInputHandler {
public:
    static constexpr float kMinPitch = -85.0f;
    static constexpr float kMaxPitch = 87.0f;

    void Bind(std::shared_ptr<KRLocalPlayerController> newPlayer) { player = std::move(newPlayer); }
    void BindUIRenderer(KRUIRenderer* newRenderer) { renderer = newRenderer; }
    void BindRadarSystem(KRRadarSystem* newRadar) { radar = newRadar; }
    void BindInputConfig(const KRInputConfig* newConfig) { config = newConfig; }

    const KRKeyBinding* bindingFor(KRInputAction action) const;
    bool isActionPressed(KRInputAction action) const;
    bool isActionJustPressed(KRInputAction action) const;
    bool keyDown(int code) const;
    void latchActionEdges();
    void reseedActionEdges();
    // Takes everything held now as seen, so input another handler consumed does not fire here.
    void SyncEdgeState();
    void ResetInputEdgeState();
    void SetLookAngles(float newYaw, float newPitch);

    void ProcessMouseLook(double dx, double dy);
    void ProcessGamepadLook(double dt);
    void ProcessInput(double dt);
    void ProcessDebugKeys(bool allowFlyToggle);
    void OnScroll(double x, double y);
    void ResetDebugToggles();

    std::shared_ptr<KRLocalPlayerController> player;
    KRUIRenderer* renderer = nullptr;
    KRRadarSystem* radar = nullptr;
    const KRInputConfig* config = nullptr;
    const KRInputFrame* frame = nullptr;
    std::map<int, bool> keyWasDown;
    KRGamepadEdges padEdges;
    std::array<bool, KRInputConfig::kActionCount> actionDown{};
    std::array<bool, KRInputConfig::kActionCount> actionJustPressed{};
    float yaw = 0.0f;
    float pitch = 0.0f;
    int facingRevision = 0;
    bool wireframe = false;
    bool showBoundingBoxes = false;
    bool showPhysicsDebug = false;
    bool noclip = false;
    bool trophyMode = false;
    float scrollDelta = 0.0f;
    std::function<void()> onAnimalCall;
    std::function<bool()> onInteract;

private:
    bool keyPressEdge(int code);
    void followFacing();
    void look();
    float lookScale() const;
    void turnRagdollView(float horizontal, float vertical);
    void turn(double yawStep, double pitchStep);
    bool deepWater(bool forFiring) const;
    bool radarViewOpen() const;
    bool mapOpen() const;
    bool shipStatusOpen() const;
    bool alive(double now) const;
    bool fullyAimed() const;
    bool weaponDrawn() const;
    bool holdBreathDown() const;

    void processMovement(double now, double dt);
    void processKeyboardLook(double dt);
    void processJump(double now, double dt);
    void processCrouch(double now, double dt);
    void processRunToggle();
    void processHoldBreath();
    void processWeapon(double now);
    void processFireModeAndVision();
    void processInteractAndReload(double now);
    bool processEquipment(double now);
    void processWeaponSlots(double now);
};
