// The map editor's windows in a headless ImGui context, their buttons, boxes and radios pressed
// through ImGui's own activation: which windows show in fly and edit mode, tool choice, undo and
// redo, the precision terraform controls, the water entity dialog, the object picker and the flag
// removal dialog. The windows only leave requests and settings in the panel.
#include "EditorMaps.h"

#include "platform/shell/EditorInputHandler.h"
#include "platform/shell/KREditorPanel.h"
#include "world/KREditorController.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/core/KRWorldModel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <tuple>
#include <variant>

namespace {

using krtest::LegacyMapWriter;
using Tool = KREditorPanel::EditorTool;
using IdPart = std::variant<const char*, int>;

struct EditorWindows : ::testing::Test {
    ImGuiContext* context = nullptr;
    krtest::EditorMaps fixture;
    std::shared_ptr<V2MapFile> map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(25));
    std::shared_ptr<KRTerrainModificationSystem> overlay = std::make_shared<KRTerrainModificationSystem>();
    std::shared_ptr<KREditorController> controller = std::make_shared<KREditorController>(
        256.0f, 256.0f, 16.0f, map, fixture.resources, 1.0f, AspectRatio::Standard, 1.0f, 8000.0f);
    EditorInputHandler handler;
    KREditorPanel panel;

    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 800);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        overlay->bind(map, 32);
        overlay->bindRscFile(fixture.resources);
        handler.Bind(controller);
        panel.bind(controller);
        panel.bindInputHandler(&handler);
        panel.bindMapFile(map);
        panel.bindRscFile(fixture.resources);
        panel.bindModificationSystem(overlay);
        handler.pointerMode = true;
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    void frame()
    {
        testing::internal::CaptureStdout();
        ImGui::NewFrame();
        panel.render();
        ImGui::Render();
        log += testing::internal::GetCapturedStdout();
    }
    static ImGuiWindow* window(const char* name)
    {
        for (ImGuiWindow* candidate : ImGui::GetCurrentContext()->Windows) {
            const std::string title = candidate->Name;
            const bool named = title == name || title.rfind(std::string(name) + "###", 0) == 0 ||
                               title.find(std::string("###") + name) != std::string::npos ||
                               (candidate->Flags & ImGuiWindowFlags_ChildWindow &&
                                title.find(std::string("/") + name + "_") != std::string::npos);
            if (named && candidate->Active) return candidate;
        }
        return nullptr;
    }
    static bool shown(const char* name) { return window(name) != nullptr; }
    // The id of an item of a window, through the ids pushed before it.
    static ImGuiID itemId(const char* windowName, std::initializer_list<IdPart> path)
    {
        const ImGuiWindow* found = window(windowName);
        EXPECT_NE(found, nullptr) << windowName;
        if (found == nullptr) return 0;
        ImGuiID id = found->ID;
        for (const IdPart& part : path) {
            if (const auto* label = std::get_if<const char*>(&part)) {
                id = ImHashStr(*label, 0, id);
            } else {
                const int number = std::get<int>(part);
                id = ImHashData(&number, sizeof number, id);
            }
        }
        return id;
    }
    // Presses a button, box or radio the way keyboard navigation does.
    void press(const char* windowName, std::initializer_list<IdPart> path)
    {
        ImGui::ActivateItem(itemId(windowName, path));
        frame();
        frame();
    }
    void press(const char* windowName, const char* label) { press(windowName, {label}); }

    std::string log;
};

TEST_F(EditorWindows, WhatIsShownFollowsTheModeTheToolAndTheCloseButton)
{
    handler.pointerMode = false;
    panel.activeTool = Tool::Terraform;
    panel.brushVisible = true;
    frame();
    EXPECT_TRUE(shown("Map Editor") && shown("Tools") && shown("Render Options"));
    EXPECT_FALSE(shown("Terraform Settings")) << "fly mode draws only the general windows";
    EXPECT_FALSE(panel.brushVisible);
    EXPECT_TRUE(window("Tools")->Flags & ImGuiWindowFlags_NoMouseInputs) << "and they take no input";

    handler.pointerMode = true;
    const std::pair<Tool, const char*> tools[] = {
        {Tool::Terraform, "Terraform Settings"}, {Tool::PaintTexture, "Texture Paint"},
        {Tool::PaintWater, "Water Editor"},      {Tool::PlaceObject, "Object Placement"},
        {Tool::FlagEdit, "Flag Editor"},         {Tool::Inquire, "Tile Inspector"},
    };
    for (const auto& [tool, title] : tools) {
        SCOPED_TRACE(title);
        panel.activeTool = tool;
        frame();
        EXPECT_TRUE(shown(title));
        EXPECT_EQ(panel.brushVisible, tool != Tool::PlaceObject) << "the object brush draws no outline";
        for (const auto& [other, otherTitle] : tools) {
            if (other != tool) {
                EXPECT_FALSE(shown(otherTitle)) << otherTitle;
            }
        }
    }

    panel.visible = false;
    frame();
    EXPECT_FALSE(shown("Map Editor") || shown("Tools") || shown("Tile Inspector")) << "closed: nothing until shown again";
    panel.visible = true;
    panel.controller.reset();
    frame();
    EXPECT_FALSE(shown("Map Editor")) << "nothing without a controller";
}

TEST_F(EditorWindows, ToolButtonsChooseTheirToolAndDeselectItOnASecondPress)
{
    frame();
    ImGui::ActivateItem(itemId("Tools", {"Terraform"}));
    frame();
    EXPECT_EQ(panel.activeTool, Tool::Terraform);
    EXPECT_TRUE(shown("Terraform Settings")) << "a tool chosen in \"Tools\" shows its window in the same frame";
    frame();
    press("Tools", "Terraform");
    EXPECT_EQ(panel.activeTool, Tool::None);

    press("Tools", "Inquire Tile");
    panel.inspection.valid = true;
    panel.inspection.object = 7;
    frame();
    press("Tools", "Inquire Tile");
    EXPECT_EQ(panel.activeTool, Tool::None);
    EXPECT_FALSE(panel.inspection.valid) << "leaving the inspection forgets it";
    EXPECT_EQ(panel.inspection.object, -1);

    press("Tools", "Edit Flags");
    press("Tools", "Deselect Tool");
    EXPECT_EQ(panel.activeTool, Tool::None);
}

TEST_F(EditorWindows, UndoAndRedoButtonsAskOnlyWhenTheirStackHasSteps)
{
    std::tuple<bool, bool, std::size_t, std::size_t> status{false, false, 0, 0};
    std::vector<bool> calls;
    panel.undoStatus = [&] { return status; };
    panel.undoRedo = [&](bool redo) {
        calls.push_back(redo);
        return true;
    };
    frame();
    press("Tools", "Undo");
    press("Tools", "Redo");
    EXPECT_TRUE(calls.empty()) << "disabled while the stacks are empty";
    status = {true, true, 3, 1};
    frame();
    press("Tools", "Undo");
    press("Tools", "Redo");
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

TEST_F(EditorWindows, PrecisionControlsAdjustRequestAndLeaveTheSelection)
{
    panel.activeTool = Tool::Terraform;
    panel.terraformMode = KREditorPanel::Precision;
    panel.precisionSelection = {{3, 3, 90.0f, 64.0f, 64.0f}, {4, 3, 110.0f, 80.0f, 64.0f}};
    frame();
    ASSERT_TRUE(shown("Terraform Settings"));
    press("Terraform Settings", "+10");
    press("Terraform Settings", "+1");
    EXPECT_FLOAT_EQ(panel.precisionAdjustment, 11.0f);
    press("Terraform Settings", "-10");
    EXPECT_FLOAT_EQ(panel.precisionAdjustment, 1.0f);
    press("Terraform Settings", "0");
    EXPECT_FLOAT_EQ(panel.precisionAdjustment, 0.0f);

    // The target height box shows average + adjustment and sets the adjustment from what is typed.
    ImGui::ActivateItem(itemId("Terraform Settings", {"##TargetHeightDirect"}));
    ImGui::GetCurrentContext()->NavNextActivateFlags = ImGuiActivateFlags_PreferInput;   // as the keyboard does
    frame();
    ImGuiInputTextState* text = ImGui::GetInputTextState(itemId("Terraform Settings", {"##TargetHeightDirect"}));
    ASSERT_NE(text, nullptr) << "the box takes the keyboard";
    EXPECT_EQ(std::string(text->TextA.Data), "100.0");
    text->ClearText();
    ImGui::GetIO().AddInputCharactersUTF8("120");
    frame();
    frame();
    EXPECT_FLOAT_EQ(panel.precisionAdjustment, 20.0f);

    press("Terraform Settings", "Apply");
    EXPECT_TRUE(panel.consumeApplyRequest());
    press("Terraform Settings", "Cancel");
    EXPECT_TRUE(panel.consumeCancelRequest());
    EXPECT_EQ(panel.precisionSelection.size(), 2u) << "the tool controller acts on the requests";

    press("Terraform Settings", "Raise");
    EXPECT_EQ(panel.terraformMode, KREditorPanel::Raise);
    EXPECT_TRUE(panel.precisionSelection.empty()) << "another mode drops the selection";
    EXPECT_FLOAT_EQ(panel.precisionAdjustment, 0.0f);
}

TEST_F(EditorWindows, TheWaterDialogCreatesSelectsAndDeletesCustomBodies)
{
    panel.activeTool = Tool::PaintWater;
    frame();
    press("Water Editor", "+ Create New Water Entity");
    ASSERT_TRUE(panel.waterDialogOpen);
    EXPECT_EQ(panel.editedWater.name, "New Water");
    EXPECT_TRUE(shown("Create Water Entity"));
    panel.editedWater.waterLevel = 30;
    press("WaterEntityDialog", "Create");
    EXPECT_FALSE(panel.waterDialogOpen);
    ASSERT_EQ(overlay->customWaterEntities.size(), 1u);
    EXPECT_EQ(overlay->customWaterEntities[0].waterLevel, 30);
    const int registered = fixture.resources->getWaterCount();
    EXPECT_EQ(registered, 1) << "the body joined the resource file's waters";
    EXPECT_EQ(panel.waterSelection, registered) << "selected after the resource file's waters";
    EXPECT_EQ(panel.waterValueToPaint(), overlay->customWaterEntities[0].rscIndex + 1)
        << "the brush paints the body's registered record";

    press("Water Editor", "Edit");
    ASSERT_TRUE(panel.waterDialogOpen);
    EXPECT_EQ(panel.waterEditIndex, 0);
    EXPECT_EQ(panel.editedWater.waterLevel, 30) << "a copy of the body";
    panel.editedWater.name = "Pond";
    press("WaterEntityDialog", "Save");
    EXPECT_EQ(overlay->customWaterEntities[0].name, "Pond");

    press("Water Editor", "Delete");
    EXPECT_TRUE(overlay->customWaterEntities.empty());
    EXPECT_EQ(panel.waterSelection, registered - 1) << "the selection moves one entry up";

    panel.bindModificationSystem(nullptr);
    press("Water Editor", "+ Create New Water Entity");
    press("WaterEntityDialog", "Create");
    EXPECT_FALSE(panel.waterDialogOpen) << "without a modification system Create only closes";
    EXPECT_EQ(fixture.resources->getWaterCount(), registered);
}

TEST_F(EditorWindows, TheObjectPickerTogglesObjectsAndTheListRemovesThem)
{
    std::vector<std::unique_ptr<KRWorldModel>> models;
    for (int i = 0; i < 14; ++i) models.push_back(std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{}));
    fixture.resources->setWorldModels(std::move(models));
    panel.activeTool = Tool::PlaceObject;
    frame();
    press("Object Placement", "Clear All");
    press("Object Placement", "Add Object...");
    ASSERT_TRUE(panel.objectPickerOpen);
    ASSERT_TRUE(shown("ObjectGrid"));
    for (int object : {3, 13, 7}) press("ObjectGrid", {object, std::to_string(object).c_str()});
    EXPECT_EQ(panel.selectedObjects, (std::vector<int>{3, 13, 7}));
    press("ObjectGrid", {13, "13"});
    EXPECT_EQ(panel.selectedObjects, (std::vector<int>{3, 7})) << "a selected object's button deselects it";
    press("Select Objects", "Done");
    EXPECT_FALSE(panel.objectPickerOpen);

    ASSERT_TRUE(shown("SelectedObjects"));
    press("SelectedObjects", {0, "Remove"});
    EXPECT_EQ(panel.selectedObjects, (std::vector<int>{7}));
    press("Object Placement", "Clear All");
    EXPECT_TRUE(panel.selectedObjects.empty());

    press("Object Placement", "Clear##objmode");
    EXPECT_TRUE(panel.objectClearMode);
    EXPECT_FALSE(shown("SelectedObjects")) << "clearing hides the selection";
}

TEST_F(EditorWindows, TheRemovalDialogReportsOnlyTheFlagsUncheckedOnTheTile)
{
    panel.activeTool = Tool::FlagEdit;
    panel.openRemovalDialog(5, 6, false, true, true);
    frame();
    ASSERT_TRUE(shown("Remove Flags"));
    press("Remove Flags", "Spawn Point");
    EXPECT_FALSE(panel.removalKeepSpawn);
    press("Remove Flags", "Apply");
    EXPECT_FALSE(panel.removalDialogOpen);
    bool noway = true, spawn = false, trophy = true;
    ASSERT_TRUE(panel.consumeRemovalRequest(noway, spawn, trophy));
    EXPECT_FALSE(noway) << "absent";
    EXPECT_TRUE(spawn) << "unchecked";
    EXPECT_FALSE(trophy) << "still checked";

    panel.openRemovalDialog(5, 6, true, false, false);
    frame();
    press("Remove Flags", "NOWAY (AI Block)");
    press("Remove Flags", "Cancel");
    EXPECT_FALSE(panel.removalDialogOpen);
    EXPECT_FALSE(panel.consumeRemovalRequest(noway, spawn, trophy)) << "a cancelled dialog asks nothing";

    press("Flag Editor", "Trophy Slot");
    EXPECT_EQ(panel.flagType, KREditorPanel::TrophyFlag);
    press("Flag Editor", "Remove");
    EXPECT_FALSE(panel.flagPlaceMode);
}

} // namespace
