// What the map editor's user has chosen: the active tool, the brush and every tool's settings,
// the selections, the pending requests of the dialogs, the brush outline and the last tile
// inspection. The tool controller reads it each frame and turns it into edits; the session reads
// the brush outline. Members are public: the tool controller and the session use them directly.
#pragma once
#include "world/KRTerrainModificationSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

class EditorInputHandler;
class KREditorController;
class V2MapFile;
class V2MapRscFile;

class KREditorPanel {
public:
    enum class EditorTool : int {
        None = 0, Terraform = 1, PlaceObject = 2, PaintTexture = 4, PaintWater = 5, RotateTile = 6, FlagEdit = 7,
        Inquire = 8,
    };
    enum TerraformMode : int { Raise = 0, Lower, Dig, Flatten, SetHeight, Smooth, EdgeAngle, Precision };
    enum FlagKind : int { NowayFlag = 0, SpawnFlag = 1, TrophyFlag = 2 };
    using BrushShape = KRTerrainModificationSystem::BrushShape;
    using CustomWaterEntity = KRTerrainModificationSystem::CustomWaterEntity;
    using ObjectHeightMode = KRTerrainModificationSystem::ObjectHeightMode;

    struct PrecisionTile {
        std::int32_t tileX = 0, tileZ = 0;
        float height = 0.0f;             // world units when selected
        float worldX = 0.0f, worldZ = 0.0f;   // the tile's anchor, (tile + 1) × 16
    };
    struct TileInspection {
        bool valid = false;
        std::int32_t tileX = 0, tileZ = 0;
        float worldX = 0.0f, worldZ = 0.0f;
        float worldHeight = 0.0f;
        std::uint8_t rawHeight = 0;
        bool quadRotated = false;
        std::uint16_t rawFlags = 0;
        bool noway = false;
        bool waterPresent = false;
        std::int32_t object = -1;        // −1 none, 65534 spawn point
        std::int32_t textureA = 0, textureB = 0, direction = 0;
        std::uint16_t walkableFlags = 0;
        bool trophySlot = false;
        float trophyRotation = 0.0f;
    };

    static constexpr float kTileLength = 16.0f;
    static bool hasBrush(EditorTool tool);   // every tool but None
    // The tile whose anchor ((t + 1) × 16) lies nearest the world coordinate: the brush's tile.
    static int anchorTile(float world);

    void bind(std::shared_ptr<KREditorController> newController) { controller = std::move(newController); }
    void bindInputHandler(EditorInputHandler* handler) { inputHandler = handler; }
    void bindRscFile(std::shared_ptr<V2MapRscFile> rsc) { rscFile = std::move(rsc); }
    void bindMapFile(std::shared_ptr<V2MapFile> map) { mapFile = std::move(map); }
    void bindModificationSystem(std::shared_ptr<KRTerrainModificationSystem> overlay) { modifications = std::move(overlay); }

    // Draws the editor's windows inside the current ImGui frame: the general ones always, the active
    // tool's in edit mode. The windows only change this state; the tool controller acts on it.
    void render();
    // Snaps the brush onto the tile anchor nearest the terrain point and sets its radius and colour.
    void updateBrushPosition(const glm::vec3& hit);
    // Precision mode: the tiles whose anchors lie under the brush, with their heights now.
    void selectTilesAtBrush();
    void clearSelection();          // a cancelled precision edit
    void applyPrecisionHeight();    // an applied one
    bool consumeApplyRequest() { return std::exchange(applyRequested, false); }
    bool consumeCancelRequest() { return std::exchange(cancelRequested, false); }
    void openRemovalDialog(int tileX, int tileZ, bool hasNoway, bool hasSpawn, bool hasTrophy);
    // When the dialog was applied: what is present on the tile and no longer kept.
    bool consumeRemovalRequest(bool& removeNoway, bool& removeSpawn, bool& removeTrophy);
    // The water index the water brush writes into cells: 0 removes water, an RSC water is its list
    // position + 1, and a custom body is its registered RSC record + 1, which the water renderer
    // and the saved file read.
    int waterValueToPaint() const;
    void addSelectedObject(int index);
    void removeSelectedObject(int index);

    bool removalHasNoway = false, removalHasSpawn = false, removalHasTrophy = false;
    bool removalConfirmed = false;
    std::shared_ptr<KREditorController> controller;
    std::shared_ptr<V2MapRscFile> rscFile;
    std::shared_ptr<V2MapFile> mapFile;
    std::shared_ptr<KRTerrainModificationSystem> modifications;
    EditorInputHandler* inputHandler = nullptr;
    bool visible = true;
    EditorTool activeTool = EditorTool::None;
    int terraformMode = Raise;
    BrushShape brushShape = BrushShape::Circle;
    int brushSize = 1;              // tiles, 1..12
    float brushStrength = 5.0f;
    bool digRaise = true;
    float targetHeight = 100.0f;
    float edgeSmoothness = 0.3f;
    float smoothingGoal = 0.5f;
    float targetAngle = 45.0f;
    float edgeThreshold = 5.0f;
    int primaryTextureId = 0, secondaryTextureId = 0;
    bool paintSecondary = false;
    int textureRotation = 0;
    bool texturePickerOpen = false;
    int waterSelection = 0;         // −1 removes water
    bool waterDialogOpen = false;
    int waterEditIndex = -1;
    CustomWaterEntity editedWater;
    std::vector<int> selectedObjects;
    int objectDensity = 50;
    bool objectRandomRotation = false;
    int objectRotation = 0;
    bool objectPickerOpen = false;
    bool objectClearMode = false;
    ObjectHeightMode objectHeightMode = ObjectHeightMode::GroundLevel;
    float objectHeightOffset = 0.0f;
    int flagType = NowayFlag;
    bool flagPlaceMode = true;
    bool removalDialogOpen = false;
    int removalTileX = 0, removalTileZ = 0;
    bool removalKeepNoway = false, removalKeepSpawn = false, removalKeepTrophy = false;
    float trophyFacing = 0.0f;
    float trophyOffsetX = 0.0f, trophyOffsetZ = 0.0f;
    std::vector<PrecisionTile> precisionSelection;
    float precisionAdjustment = 0.0f;
    bool applyRequested = false;
    float precisionPreviewed = 0.0f;
    bool cancelRequested = false;
    TileInspection inspection;
    bool brushVisible = false;
    glm::vec3 brushCenter{0.0f};
    float brushRadius = 64.0f;
    glm::vec4 brushColor{0.2f, 0.8f, 0.2f, 0.5f};
    bool trophyPreviewVisible = false;
    glm::vec3 trophyPreviewPosition{0.0f};
    float trophyPreviewFacing = 0.0f;
    bool showWater = false, showSky = true, showObjects = false, showClouds = false, showFog = false;
    bool showTerrain = true, showFlags = true;
    std::function<float(int tileX, int tileZ)> heightQuery;   // world units
    std::function<std::tuple<bool, bool, std::size_t, std::size_t>()> undoStatus;
    std::function<bool(bool redo)> undoRedo;

private:
    void colourBrush();
    bool editMode() const;
    void chooseTool(EditorTool tool);
    // The map's cell under a world position, truncated and clamped onto the map (the map must be bound).
    std::pair<int, int> clampedTileAt(float worldX, float worldZ) const;
    // ImGui's handle of a terrain texture or an object's thumbnail; null when there is none to draw.
    void* terrainTextureHandle(int textureId) const;
    void* objectThumbnail(int objectIndex) const;

    // The general windows.
    void renderInfoPanel(bool editing);
    void renderToolsPanel(bool editing);
    void renderUndoButtons();
    void renderRenderOptionsPanel(bool editing);
    void renderTerraformPanel();
    void renderTerraformModeOptions();
    void renderPrecisionOptions();
    // The texture and water tools.
    void renderTexturePaintPanel();
    void renderTexturePreview(int& textureId);
    void renderTexturePicker(int& textureId);
    void renderWaterPaintPanel();
    void renderWaterList(int rscWaters, int customWaters);
    void renderWaterProperties(int rscWaters);
    void renderWaterDialog();
    void openWaterDialog(int editIndex, const CustomWaterEntity& water);
    void deleteCustomWater(int customIndex, int listIndex);
    // The object, flag and inspection tools.
    void renderObjectPaintPanel();
    void renderSelectedObjects();
    void renderObjectPicker();
    void renderFlagEditPanel();
    void renderRemovalDialog();
    void renderInquirePanel();
};
