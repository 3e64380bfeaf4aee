#include "platform/shell/KREditorPanel.h"

#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/shell/EditorInputHandler.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTile = KREditorPanel::kTileLength;

} // namespace

int KREditorPanel::anchorTile(float world)
{
    return static_cast<int>(std::floor((world - kTile / 2.0f) / kTile));
}

bool KREditorPanel::hasBrush(EditorTool tool)
{
    return tool != EditorTool::None;
}

bool KREditorPanel::editMode() const
{
    return inputHandler != nullptr && inputHandler->pointerMode;
}

void KREditorPanel::render()
{
    if (!visible || !controller) return;
    const bool editing = editMode();
    brushVisible = editing && hasBrush(activeTool) && activeTool != EditorTool::PlaceObject;
    renderInfoPanel(editing);
    renderToolsPanel(editing);
    renderRenderOptionsPanel(editing);
    if (!editing) return;
    // In this order, each by the tool active at that point: a tool chosen in one window shows from
    // the windows after it.
    if (activeTool == EditorTool::Terraform) renderTerraformPanel();
    if (activeTool == EditorTool::PaintTexture) renderTexturePaintPanel();
    if (activeTool == EditorTool::PaintWater) renderWaterPaintPanel();
    if (activeTool == EditorTool::PlaceObject) renderObjectPaintPanel();
    if (activeTool == EditorTool::FlagEdit) renderFlagEditPanel();
    if (activeTool == EditorTool::Inquire) renderInquirePanel();
}

std::pair<int, int> KREditorPanel::clampedTileAt(float worldX, float worldZ) const
{
    const int x = static_cast<int>(std::floor(worldX / kTile)), z = static_cast<int>(std::floor(worldZ / kTile));
    return {std::clamp(x, 0, mapFile->getWidth() - 1), std::clamp(z, 0, mapFile->getHeight() - 1)};
}

namespace {

void* handleOf(KRTexture* texture)
{
    if (texture == nullptr) return nullptr;
    texture->ensureLoadedToGPU();
    return texture->albedo() != nullptr ? texture->albedo()->imguiId() : nullptr;
}

} // namespace

void* KREditorPanel::terrainTextureHandle(int textureId) const
{
    return rscFile ? handleOf(rscFile->getTexture(textureId + 1)) : nullptr;
}

void* KREditorPanel::objectThumbnail(int objectIndex) const
{
    const KRWorldModel* model = rscFile ? rscFile->getWorldModel(objectIndex) : nullptr;
    const KRSimpleGeometry* far = model != nullptr ? model->getFarGeometry() : nullptr;
    return far != nullptr ? handleOf(far->getTexture()) : nullptr;
}

void KREditorPanel::updateBrushPosition(const glm::vec3& hit)
{
    brushCenter = {static_cast<float>(anchorTile(hit.x) + 1) * kTile, hit.y,
                   static_cast<float>(anchorTile(hit.z) + 1) * kTile};
    brushRadius = static_cast<float>(brushSize) * kTile / 2.0f;
    brushVisible = hasBrush(activeTool);
    trophyPreviewVisible = false;
    colourBrush();
}

void KREditorPanel::colourBrush()
{
    const float singleTile = kTile / 2.0f;
    switch (activeTool) {
    case EditorTool::PaintTexture: brushColor = {0.3f, 0.6f, 0.9f, 0.4f}; return;
    case EditorTool::PaintWater:
        brushColor = waterSelection < 0 ? glm::vec4(0.9f, 0.6f, 0.2f, 0.4f) : glm::vec4(0.2f, 0.4f, 0.9f, 0.4f);
        return;
    case EditorTool::RotateTile:
        brushRadius = singleTile;
        brushColor = {0.7f, 0.4f, 0.9f, 0.4f};
        return;
    case EditorTool::Inquire:
        brushRadius = singleTile;
        brushColor = {0.4f, 0.6f, 0.9f, 0.4f};
        return;
    case EditorTool::FlagEdit:
        if (!flagPlaceMode) {
            brushRadius = singleTile;
            brushColor = {1.0f, 0.7f, 0.2f, 0.4f};
        } else if (flagType == NowayFlag) {
            brushColor = {0.9f, 0.2f, 0.2f, 0.4f};
        } else if (flagType == SpawnFlag) {
            brushRadius = singleTile;
            brushColor = {0.2f, 0.9f, 0.3f, 0.4f};
        } else {
            brushRadius = singleTile;
            brushColor = {0.8f, 0.4f, 1.0f, 0.4f};
            trophyPreviewVisible = true;
            trophyPreviewPosition = {brushCenter.x + trophyOffsetX, brushCenter.y, brushCenter.z + trophyOffsetZ};
            trophyPreviewFacing = trophyFacing;
        }
        return;
    default: break;
    }
    static const glm::vec4 byMode[] = {{0.2f, 0.8f, 0.2f, 0.4f}, {0.8f, 0.2f, 0.2f, 0.4f}, {0.3f, 0.9f, 0.3f, 0.5f},
                                       {0.2f, 0.5f, 0.8f, 0.4f}, {0.8f, 0.6f, 0.2f, 0.4f}, {0.6f, 0.2f, 0.8f, 0.4f},
                                       {0.8f, 0.8f, 0.2f, 0.4f}, {0.2f, 0.8f, 0.8f, 0.4f}};
    const int mode = std::clamp(terraformMode, 0, 7);
    brushColor = mode == Dig && !digRaise ? glm::vec4(0.9f, 0.3f, 0.3f, 0.5f) : byMode[mode];
}

void KREditorPanel::selectTilesAtBrush()
{
    if (!mapFile || !brushVisible) return;
    clearSelection();
    const int r = static_cast<int>(std::ceil(brushRadius / kTile));
    const int cx = anchorTile(brushCenter.x), cz = anchorTile(brushCenter.z);
    const int width = mapFile->getWidth(), height = mapFile->getHeight();
    for (int z = std::max(cz - r, 0); z <= std::min(cz + r, height - 1); ++z) {
        for (int x = std::max(cx - r, 0); x <= std::min(cx + r, width - 1); ++x) {
            const float wx = static_cast<float>(x + 1) * kTile, wz = static_cast<float>(z + 1) * kTile;
            const float dx = wx - brushCenter.x, dz = wz - brushCenter.z;
            const bool inside = brushShape == BrushShape::Circle
                                    ? dx * dx + dz * dz <= brushRadius * brushRadius
                                    : std::abs(dx) <= brushRadius && std::abs(dz) <= brushRadius;
            if (!inside) continue;
            const float ground = heightQuery ? heightQuery(x, z) : mapFile->getHeightAt(x + z * width);
            precisionSelection.push_back({x, z, ground, wx, wz});
        }
    }
}

void KREditorPanel::clearSelection()
{
    precisionSelection.clear();
    precisionAdjustment = 0.0f;
    precisionPreviewed = 0.0f;
}

void KREditorPanel::applyPrecisionHeight()
{
    clearSelection();
}

void KREditorPanel::openRemovalDialog(int tileX, int tileZ, bool hasNoway, bool hasSpawn, bool hasTrophy)
{
    removalTileX = tileX;
    removalTileZ = tileZ;
    removalHasNoway = removalKeepNoway = hasNoway;
    removalHasSpawn = removalKeepSpawn = hasSpawn;
    removalHasTrophy = removalKeepTrophy = hasTrophy;
    removalConfirmed = false;
    removalDialogOpen = true;
}

bool KREditorPanel::consumeRemovalRequest(bool& removeNoway, bool& removeSpawn, bool& removeTrophy)
{
    if (!removalConfirmed) return false;
    removalConfirmed = false;
    removeNoway = removalHasNoway && !removalKeepNoway;
    removeSpawn = removalHasSpawn && !removalKeepSpawn;
    removeTrophy = removalHasTrophy && !removalKeepTrophy;
    return true;
}

void KREditorPanel::addSelectedObject(int index)
{
    if (std::find(selectedObjects.begin(), selectedObjects.end(), index) == selectedObjects.end()) {
        selectedObjects.push_back(index);
    }
}

void KREditorPanel::removeSelectedObject(int index)
{
    const auto found = std::find(selectedObjects.begin(), selectedObjects.end(), index);
    if (found != selectedObjects.end()) selectedObjects.erase(found);
}
