// The editor panel's own logic: the brush snapped onto tile anchors with its radius by tool, the
// precision selection under the brush, and the one-shot requests of its dialogs.
#include "EditorMaps.h"

#include "platform/shell/KREditorPanel.h"

#include <gtest/gtest.h>

namespace {

using Tool = KREditorPanel::EditorTool;
using Shape = KRTerrainModificationSystem::BrushShape;

TEST(EditorPanel, TheBrushSnapsToTheNearestTileAnchor)
{
    struct Case {
        float x;
        float anchor;
    };
    const Case cases[] = {{7.9f, 0.0f}, {8.0f, 16.0f}, {23.9f, 16.0f}, {24.0f, 32.0f}, {-9.0f, -16.0f}};
    KREditorPanel panel;
    panel.activeTool = Tool::Terraform;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        panel.updateBrushPosition({c.x, 33.0f, c.x});
        EXPECT_EQ(panel.brushCenter, glm::vec3(c.anchor, 33.0f, c.anchor));
        EXPECT_TRUE(panel.brushVisible);
    }
}

TEST(EditorPanel, BrushRadiusFollowsTheSizeExceptForSingleTileTools)
{
    struct Case {
        const char* name;
        Tool tool;
        int flagType;
        bool place;
        float radius;
    };
    const Case cases[] = {
        {"terraform", Tool::Terraform, 0, true, 24.0f},       {"texture", Tool::PaintTexture, 0, true, 24.0f},
        {"NOWAY", Tool::FlagEdit, 0, true, 24.0f},            {"spawn point", Tool::FlagEdit, 1, true, 8.0f},
        {"trophy slot", Tool::FlagEdit, 2, true, 8.0f},       {"flag removal", Tool::FlagEdit, 0, false, 8.0f},
        {"rotate", Tool::RotateTile, 0, true, 8.0f},          {"inquire", Tool::Inquire, 0, true, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KREditorPanel panel;
        panel.brushSize = 3;
        panel.activeTool = c.tool;
        panel.flagType = c.flagType;
        panel.flagPlaceMode = c.place;
        panel.trophyOffsetX = 2.0f;
        panel.updateBrushPosition({100.0f, 5.0f, 100.0f});
        EXPECT_EQ(panel.brushRadius, c.radius);
        EXPECT_EQ(panel.trophyPreviewVisible, c.tool == Tool::FlagEdit && c.flagType == 2 && c.place);
    }
    KREditorPanel idle;
    idle.updateBrushPosition({100.0f, 5.0f, 100.0f});
    EXPECT_FALSE(idle.brushVisible) << "no tool, no brush";
}

TEST(EditorPanel, PrecisionSelectionTakesTheAnchorsUnderTheBrush)
{
    const krtest::EditorMaps maps;
    struct Case {
        int size;
        Shape shape;
        std::size_t tiles;
    };
    const Case cases[] = {{1, Shape::Circle, 1}, {2, Shape::Circle, 5}, {2, Shape::Square, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << (c.shape == Shape::Circle ? " circle" : " square"));
        KREditorPanel panel;
        panel.bindMapFile(maps.load(krtest::LegacyMapWriter(KRMapType::Small)));
        panel.activeTool = Tool::Terraform;
        panel.terraformMode = KREditorPanel::Precision;
        panel.brushSize = c.size;
        panel.brushShape = c.shape;
        panel.heightQuery = [](int x, int z) { return static_cast<float>(x * 1000 + z); };
        panel.precisionAdjustment = 3.0f;
        panel.updateBrushPosition({16.0f * 11, 0.0f, 16.0f * 21});
        panel.selectTilesAtBrush();
        ASSERT_EQ(panel.precisionSelection.size(), c.tiles);
        const auto& centre = panel.precisionSelection[c.tiles / 2];
        EXPECT_EQ(std::tie(centre.tileX, centre.tileZ), std::make_tuple(10, 20));
        EXPECT_EQ(centre.height, 10020.0f);
        EXPECT_EQ(centre.worldX, 176.0f);
        EXPECT_EQ(panel.precisionAdjustment, 0.0f);
    }
}

TEST(EditorPanel, RequestsAreTakenOncePerPress)
{
    KREditorPanel panel;
    panel.applyRequested = true;
    EXPECT_TRUE(panel.consumeApplyRequest());
    EXPECT_FALSE(panel.consumeApplyRequest());

    bool noway = true, spawn = true, trophy = true;
    panel.openRemovalDialog(4, 5, true, true, false);
    EXPECT_FALSE(panel.consumeRemovalRequest(noway, spawn, trophy)) << "not applied yet";
    EXPECT_TRUE(noway && spawn && trophy) << "outputs untouched";
    panel.removalKeepNoway = true;   // kept
    panel.removalKeepSpawn = false;  // to remove
    panel.removalConfirmed = true;
    ASSERT_TRUE(panel.consumeRemovalRequest(noway, spawn, trophy));
    EXPECT_FALSE(noway);
    EXPECT_TRUE(spawn);
    EXPECT_FALSE(trophy) << "an absent flag is never reported";
    EXPECT_FALSE(panel.consumeRemovalRequest(noway, spawn, trophy));

    panel.addSelectedObject(3);
    panel.addSelectedObject(7);
    panel.addSelectedObject(3);
    panel.removeSelectedObject(9);
    EXPECT_EQ(panel.selectedObjects, (std::vector<int>{3, 7}));
    panel.removeSelectedObject(3);
    EXPECT_EQ(panel.selectedObjects, (std::vector<int>{7}));
}

} // namespace
