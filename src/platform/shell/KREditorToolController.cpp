#include "platform/shell/KREditorToolController.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/Camera.h"
#include "platform/KRInputFrame.h"
#include "platform/shell/EditorInputHandler.h"
#include "platform/shell/KREditorPanel.h"
#include "platform/shell/LocalInputManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "world/KREditorController.h"
#include "world/KRFlagRenderer.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/TerrainRenderer.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

enum EditorKey : int {
    KeyR = 82, KeyZ = 90, KeyEscape = 256, KeyLeftShift = 340, KeyLeftAlt = 342, KeyLeftSuper = 343,
    KeyRightShift = 344, KeyRightAlt = 346, KeyRightSuper = 347,
};

constexpr float kRayLength = 5000.0f;
constexpr float kAxisLockDistance = 16.0f;

bool shiftHeld(const KRInputFrame& input)
{
    return input.keyDown(KeyLeftShift) || input.keyDown(KeyRightShift);
}

bool cmdHeld(const KRInputFrame& input)
{
    return input.keyDown(KeyLeftSuper) || input.keyDown(KeyRightSuper);
}

bool editMode(const EditorToolFrame& frame)
{
    return frame.inputHandler && frame.inputHandler->pointerMode;
}

} // namespace

bool KREditorToolController::processFrame(const EditorToolFrame& frame)
{
    const KRInputFrame& input = frame.window->input();
    if (!frame.keyboardCaptured && frame.inputManager) frame.inputManager->ProcessDebugKeys(false);
    processMouseButtons(frame);
    frame.inputHandler->ProcessInput(input, frame.deltaTime);
    processTextureDirectionKey(frame);
    processUndoRedoKeys(frame);
    frame.inputHandler->ProcessMouseLook(input.mouseDeltaX, input.mouseDeltaY);
    processBrushTools(frame, input.cursorX, input.cursorY);
    processRemovalDialog(frame);
    processPrecisionTerraform(frame);
    return processEscape(frame);
}

void KREditorToolController::processMouseButtons(const EditorToolFrame& frame)
{
    const KRInputFrame& input = frame.window->input();
    rightDown = input.mouseDown(1);
    leftDown = input.mouseDown(0);
    if (!frame.pointerOverUi) {
        if (rightDown != prevRightDown) {
            const bool wasEditing = editMode(frame);
            frame.inputHandler->ProcessMouseButton(1, rightDown);
            if (editMode(frame) != wasEditing) frame.window->setPointerCaptured(!editMode(frame));
        }
        if (leftDown != prevLeftDown) frame.inputHandler->ProcessMouseButton(0, leftDown);
    }
    prevRightDown = rightDown;
    prevLeftDown = leftDown;
}

// R turns what the active tool places: the painted texture's direction, or the facing of the
// trophy slots placed next (as the flag editor's hints promise).
void KREditorToolController::processTextureDirectionKey(const EditorToolFrame& frame)
{
    KREditorPanel& panel = *frame.panel;
    const bool down = frame.window->input().keyDown(KeyR);
    if (down && !rotateKeyHeld) {
        if (panel.activeTool == KREditorPanel::EditorTool::PaintTexture) {
            panel.textureRotation = (panel.textureRotation + 1) % 4;
        } else if (panel.activeTool == KREditorPanel::EditorTool::FlagEdit && panel.flagPlaceMode &&
                   panel.flagType == KREditorPanel::TrophyFlag) {
            panel.trophyFacing = std::fmod(panel.trophyFacing + 90.0f, 360.0f);
        }
    }
    rotateKeyHeld = down;
}

void KREditorToolController::processUndoRedoKeys(const EditorToolFrame& frame)
{
    const KRInputFrame& input = frame.window->input();
    const bool down = input.keyDown(KeyZ);
    if (down && !undoKeyHeld && cmdHeld(input) && frame.modifications && editMode(frame)) {
        const bool done = shiftHeld(input) ? frame.modifications->redo() : frame.modifications->undo();
        if (done) rebuildChunksOneByOne(frame);
    }
    undoKeyHeld = down;
}

// Each chunk alone: the renderer refreshes the heightmap and surface maps under every one.
void KREditorToolController::rebuildChunksOneByOne(const EditorToolFrame& frame)
{
    const auto dirty = frame.modifications->consumeDirtyChunks();
    if (!frame.terrainRenderer) return;
    for (const auto& [chunkX, chunkZ] : dirty) frame.terrainRenderer->rebuildChunk(chunkX, chunkZ);
}

void KREditorToolController::rebuildDirtyChunks(const EditorToolFrame& frame)
{
    if (!frame.modifications) return;
    const auto dirty = frame.modifications->consumeDirtyChunks();
    if (!dirty.empty() && frame.terrainRenderer) frame.terrainRenderer->rebuildChunks(dirty);
}

bool KREditorToolController::cursorHit(const EditorToolFrame& frame, double cursorX, double cursorY,
                                       glm::vec3& hit) const
{
    const Camera* camera = frame.controller ? frame.controller->getCamera() : nullptr;
    if (!camera) return false;
    const KRPlatformWindow::Size window = frame.window->windowSize();
    if (window.width <= 0 || window.height <= 0 || frame.framebufferWidth <= 0 || frame.framebufferHeight <= 0) {
        return false;   // minimised
    }
    const auto fbW = static_cast<double>(frame.framebufferWidth), fbH = static_cast<double>(frame.framebufferHeight);
    const double xf = cursorX * fbW / window.width;
    const double yf = fbH - cursorY * fbH / window.height;
    const glm::vec2 ndc(static_cast<float>(xf / fbW * 2.0 - 1.0), static_cast<float>(yf / fbH * 2.0 - 1.0));
    const glm::mat4 inverse = glm::inverse(camera->projection * camera->getViewMatrix());
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f), farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    const glm::vec3 origin(nearPoint);
    const glm::vec3 end = origin + glm::normalize(glm::vec3(farPoint) - origin) * kRayLength;
    if (frame.modifications && !frame.modifications->heightModifications.empty()) {
        return frame.modifications->raycastModifiedTerrain(origin, end, kRayLength, hit);
    }
    if (!frame.mapFile) return false;
    const V2MapFile::RaycastResult result = frame.mapFile->raycastTerrainOnly(origin, end, kRayLength);
    if (result.hit) hit = result.point;
    return result.hit;
}

// Shift-drag: after 16 units of travel the brush keeps to the axis it moved along most.
glm::vec3 KREditorToolController::lockToAxis(const EditorToolFrame& frame, const glm::vec3& hit)
{
    if (!leftDown || !shiftHeld(frame.window->input())) {
        axisLockActive = axisChosen = false;
        return hit;
    }
    if (!axisLockActive) {
        axisLockActive = true;
        axisChosen = false;
        axisAnchor = hit;
        return hit;
    }
    if (!axisChosen) {
        const float dx = hit.x - axisAnchor.x, dz = hit.z - axisAnchor.z;
        if (std::hypot(dx, dz) < kAxisLockDistance) return hit;
        lockAxis = std::abs(dx) > std::abs(dz) ? glm::vec3(1.0f, 0.0f, 0.0f) : glm::vec3(0.0f, 0.0f, 1.0f);
        axisChosen = true;
    }
    const float t = glm::dot(hit - axisAnchor, lockAxis);
    return {axisAnchor.x + lockAxis.x * t, hit.y, axisAnchor.z + lockAxis.z * t};
}

void KREditorToolController::processBrushTools(const EditorToolFrame& frame, double cursorX, double cursorY)
{
    using Tool = KREditorPanel::EditorTool;
    KREditorPanel& panel = *frame.panel;
    if (!editMode(frame) || !KREditorPanel::hasBrush(panel.activeTool)) return;
    glm::vec3 hit;
    if (!cursorHit(frame, cursorX, cursorY, hit)) return;
    panel.updateBrushPosition(lockToAxis(frame, hit));
    const bool click = leftDown && !strokeActive && !frame.pointerOverUi;
    if (!leftDown) {
        strokeActive = false;
        return;
    }
    const bool recorded = panel.activeTool != Tool::Inquire;
    if (click && frame.modifications && recorded) frame.modifications->pushUndoState();
    strokeActive = true;
    if (frame.pointerOverUi) return;
    dispatchTool(frame, click);
}

void KREditorToolController::dispatchTool(const EditorToolFrame& frame, bool click)
{
    using Tool = KREditorPanel::EditorTool;
    switch (frame.panel->activeTool) {
    case Tool::Terraform:
        if (frame.modifications) applyTerraform(frame, click, click);
        break;
    case Tool::RotateTile:
        if (click) applyRotateTile(frame);
        break;
    case Tool::PaintTexture: applyTexturePaint(frame); break;
    case Tool::FlagEdit:
        if (frame.modifications) applyFlagEdit(frame, click);
        break;
    case Tool::PlaceObject: applyObjectPaint(frame); break;
    case Tool::PaintWater: applyWaterPaint(frame); break;
    case Tool::Inquire:
        if (click) applyInquire(frame);
        break;
    case Tool::None: break;
    }
}

void KREditorToolController::processRemovalDialog(const EditorToolFrame& frame)
{
    if (!frame.modifications) return;
    bool noway = false, spawn = false, trophy = false;
    if (!frame.panel->consumeRemovalRequest(noway, spawn, trophy)) return;
    const int x = frame.panel->removalTileX, z = frame.panel->removalTileZ;
    const std::string tile = "at tile (" + std::to_string(x) + ", " + std::to_string(z) + ")\n";
    if (noway) {
        frame.modifications->modifyNowayFlag(x, z, false);
        std::cout << "[FlagEdit] Removed NOWAY " << tile;
    }
    if (spawn) {
        frame.modifications->modifyObject(x, z, -1);
        std::cout << "[FlagEdit] Removed Spawn " << tile;
    }
    if (trophy) {
        frame.modifications->removeTrophySlot(x, z);
        if (frame.flagRenderer) frame.flagRenderer->removeTrophySlot(x, z);
        std::cout << "[FlagEdit] Removed TrophySlot " << tile;
    }
    if ((noway || spawn || trophy) && frame.flagRenderer) frame.flagRenderer->scanFlags();
}

// World heights become raw heights with the map's own scale (2 on first-game maps, 4 on others).
std::uint8_t KREditorToolController::rawHeight(const EditorToolFrame& frame, float worldHeight) const
{
    const float scale = frame.mapFile ? frame.mapFile->getHeightmapScale() : 4.0f;
    return static_cast<std::uint8_t>(std::clamp(worldHeight / scale, 0.0f, 255.0f));
}

void KREditorToolController::processPrecisionTerraform(const EditorToolFrame& frame)
{
    KREditorPanel& panel = *frame.panel;
    if (panel.terraformMode != KREditorPanel::Precision || !frame.modifications) return;
    const auto writeHeights = [&](float adjustment) {
        for (const KREditorPanel::PrecisionTile& tile : panel.precisionSelection) {
            frame.modifications->setHeight(tile.tileX, tile.tileZ, rawHeight(frame, tile.height + adjustment));
        }
        rebuildDirtyChunks(frame);
    };
    if (!panel.precisionSelection.empty() && panel.precisionAdjustment != panel.precisionPreviewed) {
        writeHeights(panel.precisionAdjustment);
        panel.precisionPreviewed = panel.precisionAdjustment;
    }
    if (panel.consumeApplyRequest()) {
        if (!panel.precisionSelection.empty()) {
            std::cout << "[Precision Terraform] Applied height adjustment of " << panel.precisionAdjustment << " to "
                      << panel.precisionSelection.size() << " tiles\n";
        }
        panel.applyPrecisionHeight();
    }
    if (panel.consumeCancelRequest()) {
        if (!panel.precisionSelection.empty()) {
            writeHeights(0.0f);
            std::cout << "[Precision Terraform] Cancelled and reverted " << panel.precisionSelection.size()
                      << " tiles\n";
        }
        panel.clearSelection();
    }
}

bool KREditorToolController::processEscape(const EditorToolFrame& frame)
{
    const bool down = frame.window->input().keyDown(KeyEscape);
    const bool pressed = down && !escapeKeyHeld;
    escapeKeyHeld = down;
    if (!pressed) return false;
    if (frame.inputManager) frame.inputManager->menu = true;
    frame.inputHandler->pointerMode = true;
    frame.window->setPointerCaptured(false);
    return true;
}
