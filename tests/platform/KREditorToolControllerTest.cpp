// The editor's per-frame input step driven with synthetic input frames through the editor input
// handler and a scripted window, the editor objects assembled in the session's order: mode
// switching, the editor's keys once per press, strokes with one undo snapshot, the Shift-drag
// axis lock, precision terraform on maps of both height scales, and the tool operations.
#include "ScriptedWindow.h"
#include "EditorMaps.h"

#include "platform/KRInputFrame.h"
#include "platform/shell/EditorInputHandler.h"
#include "platform/shell/KREditorPanel.h"
#include "platform/shell/KREditorToolController.h"
#include "support/ScriptedClock.h"
#include "world/KREditorController.h"
#include "world/KRFlagRenderer.h"
#include "world/KRTerrainModificationSystem.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {

using krtest::LegacyMapWriter;
using Tool = KREditorPanel::EditorTool;

enum TestKey : int { R = 82, Z = 90, Escape = 256, LeftShift = 340, LeftAlt = 342, LeftSuper = 343 };
constexpr int kLeftButton = 0, kRightButton = 1;

struct EditorSession : ::testing::Test {
    krtest::ScriptedClock clock{100.0};
    krtest::EditorMaps fixture;
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<KRTerrainModificationSystem> overlay = std::make_shared<KRTerrainModificationSystem>();
    std::shared_ptr<KREditorController> controller;
    EditorInputHandler handler;
    KREditorPanel panel;
    krtest::ScriptedWindow window;
    KREditorToolController tools;
    EditorToolFrame frame;
    std::string log;

    void SetUp() override { start(fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(10))); }

    void start(std::shared_ptr<V2MapFile> editedMap)
    {
        map = std::move(editedMap);
        overlay = std::make_shared<KRTerrainModificationSystem>();
        overlay->bind(map, 32);
        overlay->bindRscFile(fixture.resources);
        controller = std::make_shared<KREditorController>(static_cast<float>(map->getWidth()),
                                                          static_cast<float>(map->getHeight()), 16.0f, map,
                                                          fixture.resources, 1.0f, AspectRatio::Standard, 1.0f, 8000.0f);
        handler.Bind(controller);
        panel.bind(controller);
        panel.bindInputHandler(&handler);
        panel.bindMapFile(map);
        panel.bindModificationSystem(overlay);
        panel.heightQuery = [this](int x, int z) {
            return static_cast<float>(overlay->getModifiedHeight(x, z)) * map->getHeightmapScale();
        };
        frame = {};
        frame.window = &window;
        frame.deltaTime = 1.0 / 60.0;
        frame.framebufferWidth = 640;
        frame.framebufferHeight = 480;
        frame.inputHandler = &handler;
        frame.panel = &panel;
        frame.controller = controller.get();
        frame.modifications = overlay.get();
        frame.mapFile = map.get();
    }
    // Hovers 600 units over the point, looking nearly straight down.
    void hoverOver(float x, float z)
    {
        const float down = glm::radians(-89.0f);
        controller->setPosition({x, 600.0f, z});
        controller->lookAt({0.0f, std::sin(down), std::cos(down)});
        handler.SetLookAngles(0.0f, -89.0f);   // mouse look while the left button is held keeps this view
    }
    // The window position of a world point as the editor camera sees it.
    glm::dvec2 cursorAt(const glm::vec3& point) const
    {
        const Camera& camera = *controller->getCamera();
        const glm::vec4 clip = camera.projection * camera.getViewMatrix() * glm::vec4(point, 1.0f);
        const glm::vec3 ndc = glm::vec3(clip) / clip.w;
        return {(ndc.x + 1.0) / 2.0 * 640.0, (1.0 - (ndc.y + 1.0) / 2.0) * 480.0};
    }
    // One frame with these keys and buttons held and the cursor over the world point.
    bool step(std::initializer_list<int> keys, std::initializer_list<int> buttons = {}, glm::vec3 cursor = glm::vec3(-1))
    {
        KRInputFrame input;
        for (int key : keys) input.setKey(key);
        for (int button : buttons) input.setMouseButton(button);
        if (cursor != glm::vec3(-1)) {
            const glm::dvec2 at = cursorAt(cursor);
            input.cursorX = at.x;
            input.cursorY = at.y;
        }
        window.next = input;
        window.pump();
        clock.advance(1.0 / 60.0);
        testing::internal::CaptureStdout();
        const bool menu = tools.processFrame(frame);
        log += testing::internal::GetCapturedStdout();
        return menu;
    }
    void enterEditMode()
    {
        step({}, {kRightButton});
        step({});
        ASSERT_TRUE(handler.pointerMode);
    }
    int rawAt(int x, int z) const { return overlay->getModifiedHeight(x, z); }
};

glm::vec3 anchor(int tileX, int tileZ, float height = 40.0f)
{
    return {static_cast<float>(tileX + 1) * 16.0f, height, static_cast<float>(tileZ + 1) * 16.0f};
}

TEST_F(EditorSession, RightClicksSwitchModesAndThoseOverTheUiAreSwallowed)
{
    step({}, {kRightButton});
    EXPECT_TRUE(handler.pointerMode) << "edit mode";
    EXPECT_FALSE(window.pointerHeld) << "edit mode frees the pointer";
    step({});
    step({}, {kRightButton});
    EXPECT_FALSE(handler.pointerMode);
    EXPECT_TRUE(window.pointerHeld);
    step({});

    frame.pointerOverUi = true;
    step({}, {kRightButton});
    frame.pointerOverUi = false;
    step({}, {kRightButton});
    EXPECT_FALSE(handler.pointerMode) << "a press over the UI is not delivered later";
}

TEST_F(EditorSession, KeysActOncePerPress)
{
    panel.activeTool = Tool::PaintTexture;
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) step({R});
    EXPECT_EQ(panel.textureRotation, 1) << "held R turns once";
    for (int press = 0; press < 3; ++press) {
        step({});
        step({R});
    }
    EXPECT_EQ(panel.textureRotation, 0) << "0, 1, 2, 3, back to 0";
    panel.activeTool = Tool::Terraform;
    step({});
    step({R});
    EXPECT_EQ(panel.textureRotation, 0) << "other tools ignore R";
    panel.activeTool = Tool::FlagEdit;
    panel.flagType = KREditorPanel::TrophyFlag;
    panel.trophyFacing = 180.0f;
    for (const float expected : {270.0f, 0.0f}) {
        step({});
        step({R});
        EXPECT_EQ(panel.trophyFacing, expected) << "R turns the trophy slot's facing";
    }
    EXPECT_EQ(panel.textureRotation, 0);

    overlay->pushUndoState();
    overlay->pushUndoState();
    step({LeftSuper, Z});
    EXPECT_EQ(overlay->undoStack.size(), 2u) << "fly mode ignores Cmd+Z";
    step({});
    enterEditMode();
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) step({LeftSuper, Z});
    EXPECT_EQ(overlay->undoStack.size(), 1u) << "held Cmd+Z undoes once";
    step({LeftSuper});
    step({LeftSuper, LeftShift, Z});
    step({LeftSuper, LeftShift, Z});
    EXPECT_EQ(overlay->undoStack.size(), 2u) << "Cmd+Shift+Z redoes once";
    EXPECT_TRUE(overlay->redoStack.empty());

    handler.pointerMode = false;
    window.setPointerCaptured(true);
    EXPECT_TRUE(step({Escape}));
    EXPECT_FALSE(step({Escape})) << "once per press";
    EXPECT_TRUE(handler.pointerMode);
    EXPECT_FALSE(window.pointerHeld);
}

TEST_F(EditorSession, AStrokeRaisesEveryFrameUnderOneUndoSnapshot)
{
    hoverOver(anchor(40, 40).x, anchor(40, 40).z);
    enterEditMode();
    panel.activeTool = Tool::Terraform;
    panel.brushStrength = 8.0f;
    for (int frameNumber = 0; frameNumber < 3; ++frameNumber) step({}, {kLeftButton}, anchor(40, 40));
    EXPECT_EQ(panel.brushCenter.x, anchor(40, 40).x);
    EXPECT_EQ(rawAt(40, 40), 16) << "two units a frame for three frames";
    EXPECT_EQ(overlay->undoStack.size(), 1u);
    step({}, {}, anchor(40, 40));
    step({}, {kLeftButton}, anchor(40, 40));
    EXPECT_EQ(overlay->undoStack.size(), 2u) << "a new press is a new stroke";

    frame.pointerOverUi = true;
    step({}, {}, anchor(40, 40));
    step({}, {kLeftButton}, anchor(40, 40));
    frame.pointerOverUi = false;
    step({}, {kLeftButton}, anchor(40, 40));
    EXPECT_EQ(overlay->undoStack.size(), 2u) << "a press begun over the UI takes no snapshot";
    EXPECT_EQ(rawAt(40, 40), 20) << "but the brush acts once the cursor leaves the UI";
}

TEST_F(EditorSession, AShiftDragLocksToAnAxisAfterSixteenUnits)
{
    const glm::vec3 start = anchor(60, 60);
    hoverOver(start.x, start.z);
    enterEditMode();
    panel.activeTool = Tool::Inquire;
    step({LeftShift}, {kLeftButton}, start);
    step({LeftShift}, {kLeftButton}, start + glm::vec3(9.0f, 0.0f, 12.0f));   // 15 units away
    EXPECT_FALSE(tools.axisChosen);
    EXPECT_EQ(panel.brushCenter.z, start.z + 16.0f) << "not locked yet: follows the cursor";
    step({LeftShift}, {kLeftButton}, start + glm::vec3(16.0f, 0.0f, 10.0f));
    EXPECT_TRUE(tools.axisChosen);
    EXPECT_EQ(tools.lockAxis, glm::vec3(1.0f, 0.0f, 0.0f));
    step({LeftShift}, {kLeftButton}, start + glm::vec3(40.0f, 0.0f, 30.0f));
    EXPECT_GT(panel.brushCenter.x, start.x + 16.0f);
    EXPECT_EQ(panel.brushCenter.z, start.z) << "kept on the x axis through the anchor";
    step({}, {kLeftButton}, start + glm::vec3(40.0f, 0.0f, 30.0f));
    EXPECT_FALSE(tools.axisLockActive) << "releasing Shift ends the lock";
}

struct PrecisionCase {
    const char* name;
    KRMapType type;
    int raised;   // units that 20 world units make
};

TEST_F(EditorSession, PrecisionTerraformConvertsWithTheMapsOwnHeightScale)
{
    const PrecisionCase cases[] = {{"first-game map, scale 2", KRMapType::V1, 10}, {"scale 4", KRMapType::Small, 5}};
    for (const PrecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        start(fixture.load(c.type, LegacyMapWriter(c.type).fillHeight(100)));
        const int before = rawAt(30, 30);
        hoverOver(anchor(30, 30).x, anchor(30, 30).z);
        handler.pointerMode = true;
        panel.activeTool = Tool::Terraform;
        panel.terraformMode = KREditorPanel::Precision;
        const glm::vec3 target = anchor(30, 30, static_cast<float>(before) * map->getHeightmapScale());
        step({}, {kLeftButton}, target);
        step({}, {}, target);
        ASSERT_EQ(panel.precisionSelection.size(), 1u);
        panel.precisionAdjustment = 20.0f;
        step({}, {}, target);
        EXPECT_EQ(rawAt(30, 30), before + c.raised) << "the preview";
        panel.precisionAdjustment = 0.0f;
        step({}, {}, target);
        EXPECT_EQ(rawAt(30, 30), before) << "back to the recorded height";
        panel.precisionAdjustment = 20.0f;
        step({}, {}, target);
        panel.cancelRequested = true;
        step({}, {}, target);
        EXPECT_EQ(rawAt(30, 30), before) << "Cancel restores";
        EXPECT_TRUE(panel.precisionSelection.empty());
        EXPECT_NE(log.find("[Precision Terraform] Cancelled and reverted 1 tiles\n"), std::string::npos);
    }
}

TEST_F(EditorSession, ToolOperationsWriteTheMapAndTheOverlay)
{
    const int cell = 20 + 20 * 256;
    map->setTextureIDAt(cell, 5);
    panel.brushSize = 1;
    panel.updateBrushPosition(anchor(20, 20));

    panel.paintSecondary = true;
    panel.secondaryTextureId = 9;
    panel.textureRotation = 2;
    tools.applyTexturePaint(frame);
    EXPECT_EQ(map->getTextureIDAt(cell), 5) << "painting texture B leaves A";
    EXPECT_EQ(map->getSecondaryTextureIDAt(cell), 9);
    EXPECT_EQ(overlay->textureModifications.at(cell).textureA, -1);
    panel.paintSecondary = false;
    panel.primaryTextureId = 11;
    tools.applyTexturePaint(frame);
    EXPECT_EQ(std::make_pair(map->getTextureIDAt(cell), map->getSecondaryTextureIDAt(cell)), std::make_pair(11, 11));

    map->setTextureDirectionAt(cell, 3);
    tools.applyRotateTile(frame);
    EXPECT_EQ(map->getTextureDirectionAt(cell), 0) << "3 turns to 0";
    EXPECT_EQ(overlay->textureModifications.at(cell).direction, 0);

    panel.brushSize = 2;
    panel.flagType = KREditorPanel::NowayFlag;
    tools.applyFlagEdit(frame, false);
    for (const auto& [x, z] : {std::pair{19, 19}, {20, 19}, {19, 20}, {20, 20}}) EXPECT_TRUE(map->isNoWayAt(x, z));
    EXPECT_FALSE(map->isNoWayAt(21, 21)) << "NOWAY size 2 reaches toward negative x and z";

    panel.brushSize = 1;
    panel.brushShape = KRTerrainModificationSystem::BrushShape::Circle;
    panel.terraformMode = KREditorPanel::Dig;
    tools.applyTerraform(frame, true, false);
    EXPECT_EQ(rawAt(20, 20), 11);
    EXPECT_EQ(rawAt(21, 20), 10) << "dig size 1 is the brush tile alone";

    panel.waterSelection = 2;
    panel.brushSize = 2;
    panel.brushShape = KRTerrainModificationSystem::BrushShape::Square;
    testing::internal::CaptureStdout();
    tools.applyWaterPaint(frame);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[WaterPaint] Applied water [2] to 4 tiles\n");
    EXPECT_EQ(map->getWaterAt(21 + 21 * 256), 3);
    EXPECT_EQ(overlay->waterModifications.at(21 + 21 * 256).waterIndex, 3);

    tools.applyInquire(frame);
    EXPECT_TRUE(panel.inspection.valid);
    EXPECT_EQ(panel.inspection.textureA, 11);
    EXPECT_EQ(panel.inspection.object, -1);
    EXPECT_TRUE(panel.inspection.noway);
}

TEST_F(EditorSession, ObjectBrushesAndFlagRemovalKeepTheLandingsCurrent)
{
    start(fixture.load(LegacyMapWriter(KRMapType::Small).landing(20, 20).landing(30, 30).object(21, 20, 4)));
    ASSERT_EQ(map->landings.size(), 2u);
    panel.brushSize = 2;   // a square of size 2 reaches the 3 x 3 block
    panel.brushShape = KRTerrainModificationSystem::BrushShape::Square;
    panel.updateBrushPosition(anchor(20, 20));
    panel.objectClearMode = true;
    testing::internal::CaptureStdout();
    tools.applyObjectPaint(frame);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[ObjectPaint] Cleared objects from 2 tiles\n"),
              std::string::npos);
    EXPECT_EQ(map->landings.size(), 1u) << "the cleared spawn point leaves the landings";

    panel.objectClearMode = false;
    panel.objectDensity = 100;
    panel.addSelectedObject(KRTerrainModificationSystem::spawnPointObject);
    tools.random = [] { return 0; };
    panel.brushSize = 1;
    panel.updateBrushPosition(anchor(40, 40));
    tools.applyObjectPaint(frame);
    EXPECT_EQ(map->landings.size(), 2u) << "a spawn point placed by the brush joins them";

    panel.openRemovalDialog(30, 30, false, true, false);
    panel.removalKeepSpawn = false;
    panel.removalConfirmed = true;
    testing::internal::CaptureStdout();
    tools.processRemovalDialog(frame);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("[FlagEdit] Removed Spawn at tile (30, 30)\n"), std::string::npos);
    EXPECT_EQ(map->getObjectAt(30 + 30 * 256), 65535);
}

TEST_F(EditorSession, FlagEditsReachTheFlagMarkers)
{
    KRFlagRenderer flags;
    flags.bind(map);
    frame.flagRenderer = &flags;
    panel.brushSize = 1;
    panel.updateBrushPosition(anchor(12, 12));
    testing::internal::CaptureStdout();
    panel.flagType = KREditorPanel::SpawnFlag;
    tools.applyFlagEdit(frame, true);
    EXPECT_EQ(flags.markers.size(), 1u) << "a placed spawn point is scanned at once";
    panel.flagType = KREditorPanel::TrophyFlag;
    panel.trophyFacing = 270.0f;
    tools.applyFlagEdit(frame, true);
    EXPECT_EQ(flags.markers.size(), 2u);
    EXPECT_EQ(overlay->getTrophySlotAt(12, 12)->rotation, 270.0f);

    tools.applyInquire(frame);
    EXPECT_TRUE(panel.inspection.trophySlot);
    EXPECT_EQ(panel.inspection.trophyRotation, 270.0f);
    EXPECT_EQ(panel.inspection.object, KRTerrainModificationSystem::spawnPointObject);

    panel.flagPlaceMode = false;
    tools.applyFlagEdit(frame, true);
    EXPECT_TRUE(panel.removalDialogOpen);
    EXPECT_TRUE(panel.removalHasSpawn && panel.removalHasTrophy && !panel.removalHasNoway);
    panel.removalKeepSpawn = panel.removalKeepTrophy = false;
    panel.removalConfirmed = true;
    tools.processRemovalDialog(frame);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(flags.markers.empty()) << "removals are scanned again";
    EXPECT_FALSE(overlay->hasTrophySlotAt(12, 12));
}

} // namespace
