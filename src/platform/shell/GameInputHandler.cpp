#include "platform/shell/GameInputHandler.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/DebugConfig.h"
#include "platform/KRClock.h"
#include "hud/KRNotificationSystem.h"
#include "hud/KRRadarSystem.h"
#include "hud/KRUIRenderer.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputBinding.h"
#include "platform/KRInputFrame.h"
#include "player/KRLocalPlayerController.h"

namespace {

using Action = KRInputAction;

constexpr float kFlyStep = 6.25f;            // fly camera distance per frame
constexpr float kKeyTurnRate = 90.0f;        // degrees per second
constexpr float kPadTurnRate = 160.0f;       // degrees per second at sensitivity 1
constexpr float kMouseScale = 0.1f;          // degrees per pointer unit at sensitivity 1
constexpr float kRagdollLookShare = 0.6f;
constexpr float kRagdollYawLimit = 110.0f;
constexpr float kRagdollPitchLimit = 80.0f;
constexpr float kDeepWading = 0.8f;
constexpr float kFullyAimed = 0.999f;
constexpr float kFlyRaise = 16.0f;
constexpr int kKeyF3 = 292, kKeyF4 = 293, kKeyF5 = 294, kKeyF10 = 299, kKeyF11 = 300;
constexpr int kKeySlot1 = 49, kKeySlot9 = 57;

void notify(const char* text)
{
    if (KRNotificationSystem* notifications = KRNotificationSystem::getInstance())
        notifications->addNotification(text, KRNotificationSystem::kInfo);
}

const char* enabledText(bool on) { return on ? "ENABLED" : "DISABLED"; }

// The binding without the inputs it shares with another.
KRKeyBinding withoutShared(KRKeyBinding binding, const KRKeyBinding& other)
{
    for (int* key : {&binding.primary, &binding.secondary})
        if (*key >= 0 && (*key == other.primary || *key == other.secondary))
            *key = -1;
    if (binding.mouse >= 0 && binding.mouse == other.mouse)
        binding.mouse = -1;
    if (binding.gamepad >= 0 && binding.gamepad == other.gamepad)
        binding.gamepad = -1;
    if (binding.gamepadAxis >= 0 && binding.gamepadAxis == other.gamepadAxis &&
        binding.gamepadAxisDirection == other.gamepadAxisDirection)
        binding.gamepadAxis = -1;
    return binding;
}

} // namespace

const KRKeyBinding* GameInputHandler::bindingFor(KRInputAction action) const
{
    if (config == nullptr)
        return nullptr;
    const auto found = config->bindings.find(action);
    return found == config->bindings.end() ? nullptr : &found->second;
}

bool GameInputHandler::isActionPressed(KRInputAction action) const
{
    const KRKeyBinding* binding = bindingFor(action);
    return binding != nullptr && KRInputBinding::down(frame, *binding);
}

bool GameInputHandler::isActionJustPressed(KRInputAction action) const
{
    const int index = static_cast<int>(action);
    return index >= 0 && index < KRInputConfig::kActionCount && actionJustPressed[index];
}

bool GameInputHandler::keyDown(int code) const
{
    return frame != nullptr && code >= 0 && code <= KRInputFrame::kLastSampledKey && frame->keyDown(code);
}

bool GameInputHandler::keyPressEdge(int code)
{
    const bool down = keyDown(code);
    bool& was = keyWasDown[code];
    const bool pressed = down && !was;
    was = down;
    return pressed;
}

void GameInputHandler::latchActionEdges()
{
    if (config == nullptr) {
        actionDown.fill(false);
        actionJustPressed.fill(false);
        return;
    }
    for (int i = 0; i < KRInputConfig::kActionCount; ++i) {
        const bool held = isActionPressed(static_cast<Action>(i));
        actionJustPressed[i] = held && !actionDown[i];
        actionDown[i] = held;
    }
}

void GameInputHandler::reseedActionEdges()
{
    actionJustPressed.fill(false);
    for (int i = 0; i < KRInputConfig::kActionCount; ++i)
        actionDown[i] = frame != nullptr && isActionPressed(static_cast<Action>(i));
}

void GameInputHandler::SyncEdgeState()
{
    for (int key = KRInputFrame::kFirstSampledKey; key <= KRInputFrame::kLastSampledKey; ++key)
        keyWasDown[key] = keyDown(key);
    padEdges.reseed();
    reseedActionEdges();
}

void GameInputHandler::ResetInputEdgeState()
{
    scrollDelta = 0.0f;
    if (frame != nullptr) {
        SyncEdgeState();
        return;
    }
    keyWasDown.clear();
    padEdges.clear();
    actionDown.fill(false);
    actionJustPressed.fill(false);
}

void GameInputHandler::SetLookAngles(float newYaw, float newPitch)
{
    yaw = newYaw;
    pitch = newPitch;
}

void GameInputHandler::OnScroll(double, double y) { scrollDelta += static_cast<float>(y); }

void GameInputHandler::ResetDebugToggles()
{
    if (noclip)
        std::cout << "[Debug] Fly camera off for the new session" << std::endl;
    wireframe = showBoundingBoxes = showPhysicsDebug = noclip = false;
}

// A teleport, respawn or scripted turn takes over the look angles once.
void GameInputHandler::followFacing()
{
    if (player->facingRevision == facingRevision)
        return;
    facingRevision = player->facingRevision;
    if (glm::length(player->facing) <= 0.0001f)
        return;
    const glm::vec3 direction = glm::normalize(player->facing);
    yaw = glm::degrees(std::atan2(direction.x, direction.z));
    pitch = std::clamp(glm::degrees(std::asin(std::clamp(direction.y, -1.0f, 1.0f))), kMinPitch, kMaxPitch);
}

void GameInputHandler::look()
{
    const float yawRadians = glm::radians(yaw);
    const float pitchRadians = glm::radians(pitch);
    player->lookAt(glm::vec3(std::sin(yawRadians) * std::cos(pitchRadians), std::sin(pitchRadians),
                             std::cos(yawRadians) * std::cos(pitchRadians)));
}

// The binoculars and the sights' zoom slow the look down.
float GameInputHandler::lookScale() const
{
    float scale = 1.0f;
    if (radar != nullptr)
        scale *= radar->getBinocularsMouseSensitivityMultiplier();
    if (renderer != nullptr)
        scale *= renderer->sightsScale(renderer->lookZoom);
    return scale;
}

void GameInputHandler::turnRagdollView(float horizontal, float vertical)
{
    glm::vec2& offset = player->ragdollLookOffset;
    offset.x = std::clamp(offset.x + kRagdollLookShare * horizontal, -kRagdollYawLimit, kRagdollYawLimit);
    offset.y = std::clamp(offset.y + kRagdollLookShare * vertical, -kRagdollPitchLimit, kRagdollPitchLimit);
}

void GameInputHandler::turn(double yawStep, double pitchStep)
{
    yaw = static_cast<float>(yaw - yawStep);
    pitch = std::clamp(static_cast<float>(pitch - pitchStep), kMinPitch, kMaxPitch);
    look();
}

void GameInputHandler::ProcessMouseLook(double dx, double dy)
{
    if (!player)
        return;
    followFacing();
    const float sensitivity = (config != nullptr ? config->mouseSensitivity : 1.0f) * kMouseScale * lookScale();
    const float invert = config != nullptr && config->invertMouseY ? -1.0f : 1.0f;
    if (player->ragdollView) {
        turnRagdollView(static_cast<float>(-sensitivity * dx), static_cast<float>(-sensitivity * dy * invert));
        return;
    }
    turn(static_cast<double>(sensitivity) * dx, static_cast<double>(sensitivity) * dy * invert);
}

void GameInputHandler::ProcessGamepadLook(double dt)
{
    if (!player || !KRGamepad::IsConnected())
        return;
    float x = 0.0f, y = 0.0f;
    KRGamepad::Stick(KRGamepad::RightX, KRGamepad::RightY, x, y);
    if (x == 0.0f && y == 0.0f)
        return;
    followFacing();
    x *= std::fabs(x);
    y *= std::fabs(y);
    const float rate = (config != nullptr ? config->gamepadSensitivity : 1.0f) * kPadTurnRate * lookScale();
    const float invert = config != nullptr && config->invertMouseY ? -1.0f : 1.0f;
    const double step = dt * rate;
    if (player->ragdollView) {
        turnRagdollView(static_cast<float>(-step * x), static_cast<float>(-step * y * invert));
        return;
    }
    turn(step * x, step * y * invert);
}

bool GameInputHandler::deepWater(bool forFiring) const
{
    if (renderer != nullptr && renderer->waterExempt)
        return false;
    return player->isUnderwater() || (!forFiring && player->isTreadingWater()) ||
           (player->isWading() && player->getWadingDepthRatio() >= kDeepWading);
}

bool GameInputHandler::radarViewOpen() const
{
    return radar != nullptr && (radar->equipmentViewOpen || radar->callSelectionOpen || radar->chosenEquipmentItem >= 0 ||
                                radar->isWeaponLoadoutViewOpen());
}

bool GameInputHandler::mapOpen() const { return radar != nullptr && radar->mapOpen; }
bool GameInputHandler::shipStatusOpen() const { return radar != nullptr && radar->isShipStatusUIOpen(); }
bool GameInputHandler::alive(double now) const { return player->isAlive(now); }
bool GameInputHandler::weaponDrawn() const { return renderer != nullptr && renderer->weaponDrawn; }

bool GameInputHandler::fullyAimed() const
{
    if (renderer == nullptr || renderer->aimTransition < kFullyAimed)
        return false;
    const bool scopeUp = renderer->hasScope && renderer->scopePresence() > 0.0f;
    return scopeUp || renderer->scopePresence() <= 0.0f;
}

// One stick click sprints while walking and holds breath while aiming.
bool GameInputHandler::holdBreathDown() const
{
    const KRKeyBinding* hold = bindingFor(Action::HoldBreath);
    if (hold == nullptr)
        return false;
    const KRKeyBinding* sprint = bindingFor(Action::Sprint);
    if (!fullyAimed() && sprint != nullptr)
        return KRInputBinding::down(frame, withoutShared(*hold, *sprint));
    return KRInputBinding::down(frame, *hold);
}

void GameInputHandler::processMovement(double now, double dt)
{
    const bool forward = isActionPressed(Action::MoveForward);
    const bool backward = isActionPressed(Action::MoveBackward);
    const bool right = isActionPressed(Action::StrafeRight);
    const bool left = isActionPressed(Action::StrafeLeft);
    if (noclip) {
        Camera* camera = player->getCamera();
        if (forward)
            camera->MoveForward(kFlyStep);
        if (backward)
            camera->MoveForward(-kFlyStep);
        if (right)
            camera->MoveRight(-kFlyStep);
        if (left)
            camera->MoveRight(kFlyStep);
        return;
    }
    float sx = 0.0f, sy = 0.0f;
    KRGamepad::Stick(KRGamepad::LeftX, KRGamepad::LeftY, sx, sy);
    if (sx != 0.0f || sy != 0.0f)
        player->move(now, dt, glm::vec2(sx, -sy));
    else
        player->move(now, dt, forward, backward, right, left);
}

void GameInputHandler::processKeyboardLook(double dt)
{
    if (noclip || config == nullptr)
        return;
    followFacing();
    const float step = kKeyTurnRate * static_cast<float>(dt);
    const bool turnLeft = isActionPressed(Action::TurnLeft);
    const bool turnRight = isActionPressed(Action::TurnRight);
    const bool turnUp = isActionPressed(Action::TurnUp);
    const bool turnDown = isActionPressed(Action::TurnDown);
    if (turnLeft)
        yaw += step;
    if (turnRight)
        yaw -= step;
    if (turnUp)
        pitch = std::min(pitch + step, kMaxPitch);
    if (turnDown)
        pitch = std::max(pitch - step, kMinPitch);
    if (turnLeft || turnRight || turnUp || turnDown)
        look();
}

void GameInputHandler::processJump(double now, double dt)
{
    const bool held = isActionPressed(Action::Jump);
    const bool swimming = player->isUnderwater() || player->isTreadingWater();
    if (noclip) {
        if (held)
            player->getCamera()->MoveUp(kFlyStep);
    } else if (held) {
        if (swimming)
            player->swimUpward(now, dt);
        else if (player->isCrouched() && !player->stanceChanging())
            player->beginStand(now);
        else if (!player->isCrouched() && !player->stanceChanging() && isActionJustPressed(Action::Jump))
            player->jump(now);
    }
    if ((!held || noclip) && swimming)
        player->resetSwimSpeed();
}

void GameInputHandler::processCrouch(double now, double dt)
{
    if (noclip)
        return;
    const bool held = isActionPressed(Action::Crouch);
    const bool swimming = player->isUnderwater() || player->isTreadingWater();
    if (held && swimming) {
        player->dive(now, dt);
    } else if (held && isActionJustPressed(Action::Crouch) && !player->stanceChanging() && !player->isJumping()) {
        if (player->isCrouched())
            player->beginStand(now);
        else
            player->beginCrouch(now);
    }
    if (!held && swimming)
        player->stopDiving();
}

void GameInputHandler::processRunToggle()
{
    if (noclip || !isActionJustPressed(Action::RunToggle))
        return;
    player->walkMode = !player->walkMode;
    notify(player->walkMode ? "Walking" : "Running");
}

void GameInputHandler::processHoldBreath()
{
    if (renderer != nullptr)
        renderer->holdBreath = holdBreathDown();
}

void GameInputHandler::processWeapon(double now)
{
    const bool lockAhead = player->weaponLockTime > now;
    if (!trophyMode && isActionJustPressed(Action::Aim) && !mapOpen() && !(radar != nullptr && radar->binocularsRaised) &&
        renderer != nullptr && alive(now) && player->possessed == nullptr && !deepWater(false))
        renderer->toggleWeapon();

    if (renderer != nullptr) {
        if (player->possessed != nullptr) {
            if (renderer->weaponState != 0)
                renderer->resetWeaponStateKeepAmmo();
        } else if ((lockAhead || deepWater(false) || mapOpen()) && renderer->weaponDrawn && !renderer->holdBack) {
            renderer->holsterWeapon();
        }
    }

    const bool allowed = renderer != nullptr && alive(now) && !lockAhead && !deepWater(true) &&
                         !(radar != nullptr && radar->explorerCover) && !mapOpen() && !shipStatusOpen();
    if (renderer == nullptr)
        return;
    renderer->setFireButtonHeld(isActionPressed(Action::Fire) && allowed);
    if (allowed && isActionJustPressed(Action::Fire))
        renderer->fireWeapon();
    if (allowed)
        renderer->updateAutoFire(now);
}

void GameInputHandler::processFireModeAndVision()
{
    if (!isActionJustPressed(Action::CycleFireMode))
        return;
    const double now = krClockSeconds();
    if (weaponDrawn()) {
        renderer->cycleFireMode();
    } else if (radar != nullptr && radar->binocularsRaised) {
        radar->toggleBinocularsFocus();
    } else if (radar != nullptr && radar->nightVisionUsable && !radarViewOpen() && !mapOpen() && !shipStatusOpen() &&
               alive(now) && player->possessed == nullptr) {
        radar->cycleNightVisionMode();
        static constexpr const char* kModeNotices[] = {"NVG Off", "NVG Green", "NVG B/W", "Flashlight"};
        notify(radar->nightVisionHeldOff ? kModeNotices[0] : kModeNotices[std::clamp(radar->visionMode(), 0, 3)]);
    }
}

void GameInputHandler::processInteractAndReload(double now)
{
    bool used = false;
    if (isActionJustPressed(Action::Interact) && onInteract && alive(now))
        used = onInteract();
    if (isActionJustPressed(Action::Reload) && !used && renderer != nullptr && alive(now) &&
        !(radar != nullptr && radar->explorerCover) && !(player->weaponLockTime > now)) {
        if (renderer->weaponDrawn)
            renderer->revealAmmoReadout();
        renderer->reloadWeapon();
    }
    if (isActionJustPressed(Action::ScopeToggle) && weaponDrawn() && renderer->hasScope)
        renderer->toggleScope();
}

// Equipment, calls, map and binoculars; false when an open view keeps the rest of the frame.
bool GameInputHandler::processEquipment(double now)
{
    if (radar == nullptr)
        return true;
    if (isActionJustPressed(Action::EquipmentMenu) && player->possessed == nullptr && !radarViewOpen() && alive(now)) {
        radar->toggleEquipmentView();
        if (radarViewOpen() && weaponDrawn())
            renderer->holsterWeapon();
    }
    if (radar->callsAvailable && !radarViewOpen() && !shipStatusOpen() && radar->selectedCall >= 0) {
        if (isActionJustPressed(Action::AnimalCall) && onAnimalCall)
            onAnimalCall();
        if (isActionJustPressed(Action::ChangeCall)) {
            if (radar->callIconShowing)
                radar->cycleToNextCall();
            else
                radar->showCallIcon();
        }
    }
    if (isActionJustPressed(Action::MapToggle) && radar->mapAvailable && !radarViewOpen() && !shipStatusOpen() &&
        alive(now)) {
        radar->toggleMap();
        if (radar->mapOpen && renderer != nullptr)
            renderer->holsterWeapon();
    }
    if (isActionJustPressed(Action::BinocularsToggle) && radar->binocularsAvailable && !radarViewOpen() && !mapOpen() &&
        !shipStatusOpen() && alive(now) && !weaponDrawn())
        radar->toggleBinoculars();
    if (!trophyMode && isActionJustPressed(Action::Aim) && radar->binocularsRaised) {
        radar->deactivateBinoculars();
        if (renderer != nullptr && alive(now) && !deepWater(false) && player->possessed == nullptr && !renderer->weaponDrawn)
            renderer->toggleWeapon();
    }
    return !(radarViewOpen() || mapOpen() || shipStatusOpen());
}

void GameInputHandler::processWeaponSlots(double now)
{
    if (!trophyMode && renderer != nullptr && alive(now) && player->possessed == nullptr) {
        for (int key = kKeySlot1; key <= kKeySlot9; ++key) {
            if (!keyPressEdge(key))
                continue;
            if (radar != nullptr)
                radar->deactivateBinoculars();
            renderer->selectWeaponSlot(key - kKeySlot1 + 1);
        }
    }
    if (isActionJustPressed(Action::NextWeapon))
        scrollDelta += 1.0f;
    if (isActionJustPressed(Action::PrevWeapon))
        scrollDelta -= 1.0f;
}

void GameInputHandler::ProcessInput(double dt)
{
    latchActionEdges();
    if (!player)
        return;
    const double now = krClockSeconds();
    processMovement(now, dt);
    processKeyboardLook(dt);
    processJump(now, dt);
    if (DebugConfig::getInstance().debugKeys && keyPressEdge(kKeyF11))
        player->DBG_printLocationInformation();
    processCrouch(now, dt);
    processRunToggle();
    player->sprintRequested = isActionPressed(Action::Sprint) && !fullyAimed() && !noclip;
    player->sightsScale = renderer != nullptr ? std::clamp(renderer->sightsScale(renderer->playerZoom), 0.1f, 1.0f) : 1.0f;
    processHoldBreath();
    if (DebugConfig::getInstance().debugKeys && mapOpen() && keyPressEdge(kKeyF3))
        radar->triggerMapOutage();
    ProcessDebugKeys(!mapOpen());
    processWeapon(now);
    processFireModeAndVision();
    processInteractAndReload(now);
    if (!processEquipment(now))
        return;
    processWeaponSlots(now);
}

void GameInputHandler::ProcessDebugKeys(bool allowFlyToggle)
{
    if (!player || !DebugConfig::getInstance().debugKeys)
        return;
    if (allowFlyToggle && keyPressEdge(kKeyF3)) {
        if (noclip) {
            noclip = false;
        } else if (player->possessed != nullptr) {
            std::cout << "[Debug] Noclip refused - release the creature first" << std::endl;
        } else {
            Camera* camera = player->getCamera();
            camera->SetPos(camera->position + glm::vec3(0.0f, kFlyRaise, 0.0f));
            noclip = true;
        }
    }
    if (keyPressEdge(kKeyF4)) {
        wireframe = !wireframe;
        std::cout << "Debug: Wireframe " << enabledText(wireframe) << std::endl;
    }
    if (keyPressEdge(kKeyF5)) {
        showBoundingBoxes = !showBoundingBoxes;
        std::cout << "Debug: Bounding box visualization " << enabledText(showBoundingBoxes) << std::endl;
    }
    if (keyPressEdge(kKeyF10)) {
        showPhysicsDebug = !showPhysicsDebug;
        std::cout << "Debug: Bullet Physics debug visualization " << enabledText(showPhysicsDebug) << std::endl;
    }
}
