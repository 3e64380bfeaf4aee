// The editor's tool operations: what the active tool does to the map at the brush. Each writes
// through the modification overlay (so it is saved, undone and redone with the rest) and, for
// textures and water, straight into the map as well so that it shows at once.
#include "platform/shell/KREditorToolController.h"

#include "legacy/assets/V2MapFile.h"
#include "platform/KRInputFrame.h"
#include "platform/shell/KREditorPanel.h"
#include "platform/window/KRPlatformWindow.h"
#include "world/KRFlagRenderer.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/TerrainRenderer.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

constexpr int kNoObject = 65535;
constexpr int kSpawnPoint = KRTerrainModificationSystem::spawnPointObject;

struct BrushTile {
    int x, z;
};

BrushTile tileOfBrush(const KREditorPanel& panel)
{
    return {static_cast<int>(std::floor((panel.brushCenter.x - 8.0f) / 16.0f)),
            static_cast<int>(std::floor((panel.brushCenter.z - 8.0f) / 16.0f))};
}

bool insideMap(const V2MapFile& map, int x, int z)
{
    return x >= 0 && z >= 0 && x < map.getWidth() && z < map.getHeight();
}

// Calls visit (x, z) for the inside tiles of a footprint, rows outer and columns inner.
template <typename Inside, typename Visit>
void forFootprint(const V2MapFile& map, BrushTile centre, int from, int to, Inside inside, Visit visit)
{
    for (int dz = from; dz <= to; ++dz) {
        for (int dx = from; dx <= to; ++dx) {
            if (inside(dx, dz) && insideMap(map, centre.x + dx, centre.z + dz)) visit(centre.x + dx, centre.z + dz);
        }
    }
}

// Dig, texture and water paint: the size-n block around the brush tile, cut round for a Circle.
template <typename Visit>
void forBlock(const KREditorPanel& panel, const V2MapFile& map, Visit visit)
{
    const int n = panel.brushSize;
    const float half = static_cast<float>(n) / 2.0f;
    const bool circle = panel.brushShape == KRTerrainModificationSystem::BrushShape::Circle;
    forFootprint(map, tileOfBrush(panel), -((n - 1) / 2), n / 2,
                 [&](int dx, int dz) { return !circle || std::hypot(dx, dz) <= half; }, visit);
}

} // namespace

int KREditorToolController::chunkSize(const EditorToolFrame& frame) const
{
    return frame.terrainRenderer ? frame.terrainRenderer->chunks().chunkSize() : 32;
}

void KREditorToolController::rebuildTiles(const EditorToolFrame& frame, const TileSet& tiles) const
{
    if (tiles.empty() || !frame.terrainRenderer) return;
    const int size = chunkSize(frame);
    TileSet chunks;
    for (const auto& [x, z] : tiles) chunks.insert({x / size, z / size});
    frame.terrainRenderer->rebuildChunks(chunks);
}

void KREditorToolController::applyTerraform(const EditorToolFrame& frame, bool digClick, bool precisionClick)
{
    KREditorPanel& panel = *frame.panel;
    KRTerrainModificationSystem& overlay = *frame.modifications;
    const float x = panel.brushCenter.x, z = panel.brushCenter.z, r = panel.brushRadius;
    const auto shape = panel.brushShape;
    switch (panel.terraformMode) {
    case KREditorPanel::Raise: overlay.applyBrush(x, z, r, panel.brushStrength, true, shape); break;
    case KREditorPanel::Lower: overlay.applyBrush(x, z, r, -panel.brushStrength, true, shape); break;
    case KREditorPanel::Dig:
        if (digClick && frame.mapFile) {
            TileSet touched;
            forBlock(panel, *frame.mapFile, [&](int tx, int tz) {
                const int h = overlay.getModifiedHeight(tx, tz);
                const int next = std::clamp(h + (panel.digRaise ? 1 : -1), 0, 255);
                if (next != h) overlay.setHeight(tx, tz, static_cast<std::uint8_t>(next));
                touched.insert({tx, tz});
            });
            rebuildTiles(frame, touched);
        }
        break;
    case KREditorPanel::Flatten: overlay.applyLevelBrush(x, z, r, 0.0f, 0.5f, shape); break;
    case KREditorPanel::SetHeight:
        overlay.applySetHeightBrush(x, z, r, panel.targetHeight, panel.edgeSmoothness, 0.15f, shape);
        break;
    case KREditorPanel::Smooth: overlay.applySmoothBrush(x, z, r, panel.smoothingGoal, 0.6f, shape); break;
    case KREditorPanel::EdgeAngle:
        overlay.applyEdgeAngleBrush(x, z, r, panel.targetAngle, panel.edgeThreshold, 0.3f, shape);
        break;
    case KREditorPanel::Precision:
        if (precisionClick) panel.selectTilesAtBrush();
        break;
    default: break;
    }
    rebuildDirtyChunks(frame);
}

void KREditorToolController::applyTexturePaint(const EditorToolFrame& frame)
{
    KREditorPanel& panel = *frame.panel;
    if (!frame.mapFile) return;
    V2MapFile& map = *frame.mapFile;
    const bool alt = frame.window && (frame.window->input().keyDown(342) || frame.window->input().keyDown(346));
    if (alt) {
        const BrushTile tile = tileOfBrush(panel);
        if (!insideMap(map, tile.x, tile.z)) return;
        const int cell = tile.x + tile.z * map.getWidth();
        if (panel.paintSecondary) {
            panel.secondaryTextureId = map.getSecondaryTextureIDAt(cell);
        } else {
            panel.primaryTextureId = map.getTextureIDAt(cell);
        }
        return;
    }
    const int id = panel.paintSecondary ? panel.secondaryTextureId : panel.primaryTextureId;
    const int direction = panel.textureRotation;
    TileSet touched;
    forBlock(panel, map, [&](int x, int z) {
        const int cell = x + z * map.getWidth();
        if (!panel.paintSecondary) map.setTextureIDAt(cell, id);
        map.setSecondaryTextureIDAt(cell, id);
        map.setTextureDirectionAt(cell, direction);
        if (frame.modifications) frame.modifications->modifyTexture(x, z, panel.paintSecondary ? -1 : id, id, direction);
        touched.insert({x, z});
    });
    if (frame.modifications) frame.modifications->consumeDirtyChunks();
    rebuildTiles(frame, touched);
}

void KREditorToolController::applyRotateTile(const EditorToolFrame& frame)
{
    if (!frame.mapFile) return;
    V2MapFile& map = *frame.mapFile;
    const BrushTile tile = tileOfBrush(*frame.panel);
    if (!insideMap(map, tile.x, tile.z)) return;
    const int cell = tile.x + tile.z * map.getWidth();
    const int direction = (map.getTextureDirectionAt(cell) + 1) % 4;
    map.setTextureDirectionAt(cell, direction);
    if (frame.modifications) {
        frame.modifications->modifyTexture(tile.x, tile.z, map.getTextureIDAt(cell), map.getSecondaryTextureIDAt(cell),
                                           direction);
        frame.modifications->consumeDirtyChunks();
    }
    rebuildTiles(frame, {{tile.x, tile.z}});
}

void KREditorToolController::applyFlagEdit(const EditorToolFrame& frame, bool click)
{
    KREditorPanel& panel = *frame.panel;
    if (!frame.mapFile) return;
    V2MapFile& map = *frame.mapFile;
    KRTerrainModificationSystem& overlay = *frame.modifications;
    const BrushTile tile = tileOfBrush(panel);
    const bool onMap = insideMap(map, tile.x, tile.z);
    if (!panel.flagPlaceMode) {
        if (!click || !onMap) return;
        const int cell = tile.x + tile.z * map.getWidth();
        const bool trophy = frame.flagRenderer && frame.flagRenderer->hasTrophySlotAt(tile.x, tile.z);
        panel.openRemovalDialog(tile.x, tile.z, map.isNoWayAt(cell), map.getObjectAt(cell) == kSpawnPoint, trophy);
        return;
    }
    if (panel.flagType == KREditorPanel::NowayFlag) {
        const int n = panel.brushSize;
        int painted = 0;
        forFootprint(map, tile, -(n / 2), -(n / 2) + n - 1, [](int, int) { return true; }, [&](int x, int z) {
            overlay.modifyNowayFlag(x, z, true);
            ++painted;
        });
        if (painted > 0 && frame.flagRenderer) frame.flagRenderer->scanFlags();
        return;
    }
    if (!click || !onMap) return;
    if (panel.flagType == KREditorPanel::SpawnFlag) {
        overlay.modifyObject(tile.x, tile.z, kSpawnPoint);
        std::cout << "[FlagEdit] Placed Spawn at tile (" << tile.x << ", " << tile.z << ")\n";
    } else {
        const KRTerrainModificationSystem::TrophySlotData slot{tile.x, tile.z, panel.trophyFacing, panel.trophyOffsetX,
                                                              panel.trophyOffsetZ};
        overlay.addTrophySlot(slot);
        if (frame.flagRenderer) frame.flagRenderer->addTrophySlot(slot);
        std::cout << "[FlagEdit] Placed TrophySlot at tile (" << tile.x << ", " << tile.z << ")\n";
    }
    if (frame.flagRenderer) frame.flagRenderer->scanFlags();
}

void KREditorToolController::applyWaterPaint(const EditorToolFrame& frame)
{
    KREditorPanel& panel = *frame.panel;
    if (!frame.mapFile || frame.mapFile->isV1()) return;   // first-game maps keep water in their areas
    V2MapFile& map = *frame.mapFile;
    const int value = panel.waterValueToPaint();
    int count = 0;
    forBlock(panel, map, [&](int x, int z) {
        if (frame.modifications) frame.modifications->modifyWater(x, z, value);
        map.setWaterIndexAt(x, z, value);
        ++count;
    });
    if (count == 0) return;
    if (value == 0) {
        std::cout << "[WaterPaint] Removed water from " << count << " tiles\n";
    } else {
        std::cout << "[WaterPaint] Applied water [" << panel.waterSelection << "] to " << count << " tiles\n";
    }
    if (frame.terrainRenderer) frame.terrainRenderer->rebuildWater();
}

void KREditorToolController::applyObjectPaint(const EditorToolFrame& frame)
{
    KREditorPanel& panel = *frame.panel;
    if (objectPaintCalls++ % 60 == 0) {
        std::cout << "[ObjectPaint] mode=" << (panel.objectClearMode ? "clear" : "place")
                  << " selected=" << panel.selectedObjects.size() << " density=" << panel.objectDensity << "\n";
    }
    if (!frame.mapFile) return;
    V2MapFile& map = *frame.mapFile;
    const int n = panel.brushSize;
    const float half = static_cast<float>(n) / 2.0f;
    const bool circle = panel.brushShape == KRTerrainModificationSystem::BrushShape::Circle;
    const int reach = static_cast<int>(std::ceil(half));
    int count = 0;
    const auto inside = [&](int dx, int dz) {
        return circle ? static_cast<float>(dx * dx + dz * dz) <= half * half
                      : std::abs(dx) <= half && std::abs(dz) <= half;
    };
    forFootprint(map, tileOfBrush(panel), -reach, reach, inside, [&](int x, int z) {
        const int object = map.getObjectAt(x + z * map.getWidth());
        if (panel.objectClearMode) {
            if (object == kNoObject) return;
            if (frame.modifications) {
                frame.modifications->placeObject(x, z, -1, 0, KREditorPanel::ObjectHeightMode::GroundLevel, 0.0f);
            }
        } else {
            const auto& selected = panel.selectedObjects;
            if (selected.empty()) return;
            if (object != kNoObject && std::find(selected.begin(), selected.end(), object) != selected.end()) return;
            if (random() % 100 >= panel.objectDensity) return;
            const int chosen = selected[static_cast<std::size_t>(random()) % selected.size()];
            const int rotation = panel.objectRandomRotation ? random() % 4 : panel.objectRotation;
            if (frame.modifications) {
                frame.modifications->placeObject(x, z, chosen, rotation, panel.objectHeightMode,
                                                 panel.objectHeightOffset);
            }
        }
        ++count;
    });
    if (count == 0) return;
    std::cout << (panel.objectClearMode ? "[ObjectPaint] Cleared objects from " : "[ObjectPaint] Placed objects on ")
              << count << " tiles\n";
    if (frame.terrainRenderer) frame.terrainRenderer->rebuildObjects();
}

void KREditorToolController::applyInquire(const EditorToolFrame& frame)
{
    if (!frame.mapFile) return;
    const V2MapFile& map = *frame.mapFile;
    const BrushTile tile = tileOfBrush(*frame.panel);
    if (!insideMap(map, tile.x, tile.z)) return;
    const int cell = tile.x + tile.z * map.getWidth();
    KREditorPanel::TileInspection& seen = frame.panel->inspection;
    const int object = map.getObjectAt(cell);
    const auto* slot = frame.flagRenderer ? frame.flagRenderer->getTrophySlotAt(tile.x, tile.z) : nullptr;
    seen = {true,
            tile.x,
            tile.z,
            static_cast<float>(tile.x + 1) * 16.0f,
            static_cast<float>(tile.z + 1) * 16.0f,
            map.getHeightAt(cell),
            map.getRawHeightAt(cell),
            map.isQuadRotatedAt(cell),
            map.getFlagsAt(cell),
            map.isNoWayAt(cell),
            map.getWaterAt(cell) > 0,
            object == kNoObject ? -1 : object,
            map.getTextureIDAt(cell),
            map.getSecondaryTextureIDAt(cell),
            map.getTextureDirectionAt(cell),
            map.getWalkableFlagsAt(glm::vec2(static_cast<float>(tile.x), static_cast<float>(tile.z))),
            slot != nullptr,
            slot ? slot->rotation : 0.0f};
}
