#include "platform/shell/LocalInputManager.h"

#include <iostream>

#include "config/core/KRInputConfig.h"
#include "hud/KRRadarSystem.h"
#include "hud/KRUIRenderer.h"
#include "hunt/KREquipmentMenuInputHandler.h"
#include "network/KRRespawnChoiceInputHandler.h"
#include "platform/shell/GameInputHandler.h"
#include "platform/KRGamepad.h"
#include "platform/KRInputFrame.h"
#include "platform/window/KRPlatformWindow.h"
#include "player/KRBinocularsInputHandler.h"
#include "player/KRCreatureInputHandler.h"
#include "player/KRLocalPlayerController.h"
#include "render/KRHDRCalibrationInputHandler.h"

std::unique_ptr<LocalInputManager> input_manager = std::make_unique<LocalInputManager>();

namespace {

constexpr int kKeyEscape = 256;
constexpr int kKeyEnter = 257;
constexpr int kKeySpace = 32;

// The trace of input states is process-wide: one line per change, at most kTraceLineLimit lines.
int g_lastTracedState = -1;
int g_traceLines = 0;

} // namespace

LocalInputManager::LocalInputManager()
    : game(std::make_unique<GameInputHandler>()),
      creature(std::make_unique<KRCreatureInputHandler>()),
      binoculars(std::make_unique<KRBinocularsInputHandler>()),
      equipmentMenu(std::make_unique<KREquipmentMenuInputHandler>()),
      hdrCalibration(std::make_unique<KRHDRCalibrationInputHandler>()),
      respawnChoice(std::make_unique<KRRespawnChoiceInputHandler>())
{
}

LocalInputManager::~LocalInputManager() = default;

void LocalInputManager::Bind(std::shared_ptr<KRLocalPlayerController> newPlayer)
{
    player = std::move(newPlayer);
    game->Bind(player);
    creature->player = player;
}

void LocalInputManager::BindUIRenderer(KRUIRenderer* renderer)
{
    game->BindUIRenderer(renderer);
    equipmentMenu->renderer = renderer;
}

void LocalInputManager::BindRadarSystem(KRRadarSystem* newRadar)
{
    radar = newRadar;
    game->BindRadarSystem(newRadar);
    binoculars->radar = newRadar;
    equipmentMenu->radar = newRadar;
}

void LocalInputManager::BindInputConfig(const KRInputConfig* config)
{
    game->BindInputConfig(config);
    creature->config = config;
    binoculars->config = config;
    equipmentMenu->config = config;
    hdrCalibration->config = config;
}

void LocalInputManager::BindSessionRespawn(KRSessionRespawn* respawn) { respawnChoice->respawn = respawn; }
void LocalInputManager::SetOnInteractCallback(std::function<bool()> callback) { game->onInteract = std::move(callback); }
void LocalInputManager::SetOnAnimalCallCallback(std::function<void()> callback) { game->onAnimalCall = std::move(callback); }
void LocalInputManager::SetOnCreatureCallCallback(std::function<void()> callback) { creature->onCall = std::move(callback); }
void LocalInputManager::SetOnCreatureMapCallback(std::function<void()> callback) { creature->onMap = std::move(callback); }

bool LocalInputManager::radarViewOpen() const
{
    return radar != nullptr && (radar->equipmentViewOpen || radar->callSelectionOpen || radar->chosenEquipmentItem >= 0 ||
                                radar->isWeaponLoadoutViewOpen());
}

bool LocalInputManager::lookBlocked() const
{
    return menu || (radar != nullptr && (radar->mapOpen || radar->isShipStatusUIOpen())) || radarViewOpen() ||
           uiHasMouse || suspended;
}

// The look angles follow the player into a creature and back out of it.
void LocalInputManager::syncPossession()
{
    const bool possessed = player && player->possessed != nullptr;
    if (possessed == possessing)
        return;
    if (possessed)
        creature->SetLookAngles(game->yaw, game->pitch);
    else
        game->SetLookAngles(creature->yaw, creature->pitch);
    possessing = possessed;
}

const KRInputFrame* LocalInputManager::PumpInput(KRPlatformWindow& window, bool interfaceHasMouse)
{
    frame = &window.pump();
    game->frame = frame;
    creature->frame = frame;
    if ((frame->mouseDeltaX != 0.0 || frame->mouseDeltaY != 0.0) && !lookBlocked()) {
        if (hdrCalibrationMode) {
            hdrCalibration->ProcessMouseLook(frame->mouseDeltaX, frame->mouseDeltaY);
            window.recentrePointer();
        } else if (player) {
            syncPossession();
            if (possessing)
                creature->ProcessMouseLook(frame->mouseDeltaX, frame->mouseDeltaY);
            else
                game->ProcessMouseLook(frame->mouseDeltaX, frame->mouseDeltaY);
            window.recentrePointer();
        }
    }
    if (!interfaceHasMouse && (frame->scrollX != 0.0f || frame->scrollY != 0.0f))
        game->OnScroll(frame->scrollX, frame->scrollY);
    return frame;
}

bool LocalInputManager::escapePressed()
{
    const bool down = frame->keyDown(kKeyEscape);
    const bool pressed = down && !escapeWasDown;
    escapeWasDown = down;
    return pressed;
}

void LocalInputManager::setPauseMenu(bool open)
{
    menu = open;
    if (open && game->renderer != nullptr) {
        game->renderer->scopeRaised = false;
        game->renderer->scopeZoomStep = 0;
    }
}

// Escape or Start closes the first open thing, else toggles the pause menu.
void LocalInputManager::handleEscapeOrStart()
{
    if (radar != nullptr) {
        if (radar->mapOpen) {
            radar->toggleMap();
            return;
        }
        if (radar->isShipStatusUIOpen()) {
            radar->handleShipStatusInput(kKeyEscape, true);
            game->SyncEdgeState();
            return;
        }
        if (radar->binocularsRaised) {
            radar->deactivateBinoculars();
            game->SyncEdgeState();
            return;
        }
        if (radar->isWeaponLoadoutReplacing()) {
            radar->cancelWeaponLoadoutReplace();
            game->SyncEdgeState();
            return;
        }
        if (radarViewOpen()) {
            radar->closeEquipmentMenus();
            game->SyncEdgeState();
            return;
        }
    }
    setPauseMenu(!menu);
    std::cout << "[InputTrace] Escape/Start " << (menu ? "opened" : "closed") << " the pause menu" << std::endl;
}

void LocalInputManager::traceState()
{
    const int state = (menu ? 1 : 0) | (suspended ? 2 : 0) | (uiHasMouse ? 4 : 0) | (textEntry ? 8 : 0) |
                      (radar != nullptr && radar->mapOpen ? 16 : 0) | (radarViewOpen() ? 32 : 0) |
                      (radar != nullptr && radar->isShipStatusUIOpen() ? 64 : 0);
    if (state == g_lastTracedState || g_traceLines >= kTraceLineLimit)
        return;
    ++g_traceLines;
    g_lastTracedState = state;
    const auto bit = [&](int mask) { return (state & mask) != 0 ? 1 : 0; };
    std::cout << "[InputTrace] menu=" << bit(1) << " suspended=" << bit(2) << " uiHasMouse=" << bit(4)
              << " textEntry=" << bit(8) << " map=" << bit(16) << " equipment=" << bit(32) << " shipStatus=" << bit(64)
              << std::endl;
}

void LocalInputManager::ProcessLocalInput(float dt)
{
    if (frame == nullptr)
        return;
    const bool shipStatus = radar != nullptr && radar->isShipStatusUIOpen();
    KRGamepad::SetUiOwnsPad(menu || suspended || shipStatus);
    if (game->config != nullptr)
        KRGamepad::SetStickDeadzone(game->config->gamepadDeadzone);
    if (hdrCalibrationMode) {
        if (!menu && !lookBlocked())
            hdrCalibration->ProcessGamepadLook(dt);
        return;
    }
    const bool escape = escapePressed();
    if ((escape || KRGamepad::ButtonJustPressed(KRGamepad::Start)) && !textEntry)
        handleEscapeOrStart();
    if (!menu && radar != nullptr && radar->isShipStatusUIOpen() && KRGamepad::ButtonJustPressed(KRGamepad::B)) {
        radar->handleShipStatusInput(kKeyEscape, true);
        KRGamepad::ConsumeButton(KRGamepad::B);
        game->SyncEdgeState();
    }
    if (KRGamepad::TakeDisconnectWhileInUse() && !menu) {
        setPauseMenu(true);
        std::cout << "[Gamepad] Paused: the controller in use was disconnected" << std::endl;
    }
    traceState();
    if (menu || suspended)
        return;
    routeToHandlers(dt);
}

void LocalInputManager::routeToHandlers(float dt)
{
    syncPossession();
    if (!lookBlocked()) {
        if (possessing)
            creature->ProcessGamepadLook(dt);
        else
            game->ProcessGamepadLook(dt);
    }
    if (respawnChoice->ProcessInput(frame)) {
        inputCaptured = true;
        return;
    }
    if (possessing) {
        const bool mapOpen = radar != nullptr && radar->mapOpen;
        if (!mapOpen) {
            creature->scrollAccumulator += game->scrollDelta;
            game->scrollDelta = 0.0f;
        }
        creature->ProcessInput(dt, mapOpen);
        return;
    }
    if (radar != nullptr) {
        if (radar->binocularsRaised) {
            const int result = binoculars->ProcessInput(frame);
            if (result != KRBinocularsInputHandler::NotHandled)
                game->SyncEdgeState();
            if (result == KRBinocularsInputHandler::HandledStop)
                return;
        }
        if (radarViewOpen()) {
            equipmentMenu->ProcessInput(frame);
            inputCaptured = true;
            return;
        }
    }
    if (inputCaptured) {
        inputCaptured = false;
        game->SyncEdgeState();
    }
    equipmentMenu->seeded = false;
    game->ProcessInput(dt);
}

void LocalInputManager::SyncEscapeState()
{
    escapeWasDown = frame != nullptr && frame->keyDown(kKeyEscape);
    KRGamepad::SetUiOwnsPad(true);
}

void LocalInputManager::ResetInputEdgeState(const KRInputFrame* newFrame)
{
    frame = newFrame;
    game->frame = newFrame;
    creature->frame = newFrame;
    game->ResetInputEdgeState();
}

void LocalInputManager::PollCinematicSkipInput()
{
    if (frame == nullptr)
        return;
    if (frame->keyDown(kKeyEscape) || frame->keyDown(kKeyEnter) || frame->keyDown(kKeySpace) || frame->mouseDown(0) ||
        frame->mouseDown(1) || KRGamepad::ButtonDown(KRGamepad::A) || KRGamepad::ButtonDown(KRGamepad::B) ||
        KRGamepad::ButtonDown(KRGamepad::Start))
        cinematicSkip = true;
}

bool LocalInputManager::CheckSkipCinematic()
{
    PollCinematicSkipInput();
    const bool skip = cinematicSkip;
    cinematicSkip = false;
    return skip;
}

bool LocalInputManager::IsEmotePanelOpen() const { return creature->IsEmotePanelOpen(); }
int LocalInputManager::GetEmoteHighlight() const { return creature->GetEmoteHighlight(); }
bool LocalInputManager::GetWireframe() const { return game->wireframe; }
bool LocalInputManager::GetShowBoundingBoxes() const { return game->showBoundingBoxes; }
bool LocalInputManager::GetShowPhysicsDebug() const { return game->showPhysicsDebug; }
bool LocalInputManager::IsNoclip() const { return game->noclip; }
void LocalInputManager::ResetDebugToggles() { game->ResetDebugToggles(); }
void LocalInputManager::ProcessDebugKeys(bool allowFlyToggle) { game->ProcessDebugKeys(allowFlyToggle); }

void LocalInputManager::SetNetworkMode(bool on)
{
    networkMode = on;
    if (on)
        game->noclip = false;
}

void LocalInputManager::SetTrophyMode(bool on) { game->trophyMode = on; }
void LocalInputManager::SetLookAngles(float yaw, float pitch) { game->SetLookAngles(yaw, pitch); }
float& LocalInputManager::GetHorizontalAngle() { return game->yaw; }
float& LocalInputManager::GetVerticalAngle() { return game->pitch; }
float LocalInputManager::GetScrollDelta() const { return game->scrollDelta; }
void LocalInputManager::ClearScrollDelta() { game->scrollDelta = 0.0f; }
void LocalInputManager::OnScroll(double x, double y) { game->OnScroll(x, y); }
