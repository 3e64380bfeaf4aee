// The map editor's overlay in a headless ImGui context: nothing without a panel or a window, the
// flag labels only while "Flags" is checked, and the texture directions around the brush while
// tiles are rotated, faded with distance and left out behind the camera and outside the map.
#include "EditorMaps.h"
#include "ScriptedWindow.h"

#include "platform/shell/EditorInputHandler.h"
#include "platform/shell/KREditorOverlayHud.h"
#include "platform/shell/KREditorPanel.h"
#include "world/KREditorController.h"
#include "world/KRFlagRenderer.h"
#include "world/KRTerrainModificationSystem.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <set>

namespace {

using krtest::LegacyMapWriter;
using Tool = KREditorPanel::EditorTool;

constexpr float kTile = 16.0f;

float anchor(int tile)
{
    return static_cast<float>(tile + 1) * kTile;
}

struct OverlayHud : ::testing::Test {
    ImGuiContext* context = nullptr;
    krtest::EditorMaps fixture;
    std::shared_ptr<V2MapFile> map = fixture.load(LegacyMapWriter(KRMapType::Small).fillHeight(0));
    std::shared_ptr<KRTerrainModificationSystem> overlay = std::make_shared<KRTerrainModificationSystem>();
    std::shared_ptr<KREditorController> controller = std::make_shared<KREditorController>(
        256.0f, 256.0f, 16.0f, map, fixture.resources, 1.0f, AspectRatio::Standard, 1.0f, 8000.0f);
    EditorInputHandler handler;
    KREditorPanel panel;
    KRFlagRenderer flags;
    krtest::ScriptedWindow window;
    Camera camera{glm::vec3(0.0f), 1.0f, AspectRatio::Standard, 1.0f, 2000.0f};

    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(640, 480);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        overlay->bind(map, 32);
        panel.bind(controller);
        panel.bindInputHandler(&handler);
        panel.bindMapFile(map);
        handler.pointerMode = true;
        flags.bind(map);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    // Straight down from 300 units over the point, seeing 800 x 600 units of ground.
    void lookDownFrom(float x, float z)
    {
        camera.position = {x, 300.0f, z};
        camera.setOrientation({0.0f, -1.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
        camera.projection = glm::ortho(-400.0f, 400.0f, -300.0f, 300.0f, 1.0f, 2000.0f);
    }
    KREditorOverlayHud hud(bool withPanel = true, bool withWindow = true)
    {
        KREditorOverlayHud::Dependencies dependencies;
        if (withPanel) dependencies.getPanel = [this] { return &panel; };
        dependencies.getFlagRenderer = [this] { return &flags; };
        dependencies.getMapFile = [this] { return map.get(); };
        dependencies.window = withWindow ? &window : nullptr;
        return KREditorOverlayHud(std::move(dependencies));
    }
    // The colours of the text drawn on the foreground layer in one frame.
    std::set<ImU32> frame(KREditorOverlayHud& overlayHud)
    {
        testing::internal::CaptureStdout();
        ImGui::NewFrame();
        overlayHud.render(camera);
        const ImDrawList& foreground = *ImGui::GetForegroundDrawList();
        std::set<ImU32> colours;
        for (const ImDrawVert& vertex : foreground.VtxBuffer) colours.insert(vertex.col);
        ImGui::Render();
        testing::internal::GetCapturedStdout();
        return colours;
    }
    static bool windowShown(const char* name)
    {
        const ImGuiWindow* found = ImGui::FindWindowByName(name);
        return found != nullptr && found->Active;
    }
    static bool hasRgb(const std::set<ImU32>& colours, int r, int g, int b)
    {
        for (const ImU32 colour : colours) {
            if ((colour & 0x00FFFFFF) == IM_COL32(r, g, b, 0)) return true;
        }
        return false;
    }
};

TEST_F(OverlayHud, WithoutAPanelOrAWindowNothingIsDrawn)
{
    overlay->modifyNowayFlag(100, 100, true);
    testing::internal::CaptureStdout();
    flags.scanFlags();
    testing::internal::GetCapturedStdout();
    lookDownFrom(anchor(100), anchor(100));
    for (const bool withPanel : {false, true}) {
        KREditorOverlayHud overlayHud = hud(withPanel, !withPanel);
        EXPECT_TRUE(frame(overlayHud).empty());
        EXPECT_FALSE(windowShown("Map Editor")) << "not even the panel's windows";
    }
    KREditorOverlayHud complete = hud();
    EXPECT_FALSE(frame(complete).empty());
    EXPECT_TRUE(windowShown("Map Editor"));
}

TEST_F(OverlayHud, FlagLabelsFollowTheFlagsOptionAndDirectionLabelsDoNot)
{
    overlay->modifyNowayFlag(100, 100, true);
    testing::internal::CaptureStdout();
    flags.scanFlags();
    testing::internal::GetCapturedStdout();
    lookDownFrom(anchor(100), anchor(100));
    KREditorOverlayHud overlayHud = hud();
    const auto noway = [](const std::set<ImU32>& colours) { return hasRgb(colours, 229, 51, 51); };
    EXPECT_TRUE(noway(frame(overlayHud))) << "the NOWAY label in its marker's red";

    panel.showFlags = false;
    EXPECT_FALSE(noway(frame(overlayHud)));
    panel.activeTool = Tool::RotateTile;
    panel.brushCenter = {anchor(100), 0.0f, anchor(100)};
    const std::set<ImU32> colours = frame(overlayHud);
    EXPECT_FALSE(noway(colours));
    EXPECT_TRUE(colours.count(IM_COL32(150, 150, 150, 180))) << "direction 0 in grey at full strength";
}

TEST_F(OverlayHud, DirectionLabelsFadeWithDistanceAndKeepToTheMapAndTheView)
{
    const int turned = 100;
    map->setTextureDirectionAt(turned + turned * 256, 2);
    panel.activeTool = Tool::RotateTile;
    panel.brushCenter = {anchor(turned), 0.0f, anchor(turned)};
    lookDownFrom(anchor(turned) - 150.0f, anchor(turned));
    KREditorOverlayHud overlayHud = hud();
    const std::set<ImU32> colours = frame(overlayHud);
    EXPECT_TRUE(colours.count(IM_COL32(255, 200, 50, 127))) << "150 units away: half strength";
    EXPECT_TRUE(colours.count(IM_COL32(0, 0, 0, 100))) << "and its shadow";

    panel.showFlags = false;
    lookDownFrom(anchor(turned) + 150.0f, anchor(turned));
    camera.position.y = -10.0f;   // under the ground, looking down: every tile is behind the camera
    EXPECT_TRUE(frame(overlayHud).empty());

    const int edge = 0;
    panel.brushCenter = {anchor(edge), 0.0f, anchor(edge)};
    lookDownFrom(anchor(edge), anchor(edge));
    map->setTextureDirectionAt(edge, 1);
    const std::set<ImU32> corner = frame(overlayHud);
    EXPECT_TRUE(corner.count(IM_COL32(255, 200, 50, 255))) << "the corner tile, right under the camera";
    EXPECT_TRUE(corner.count(IM_COL32(150, 150, 150, 180))) << "tiles outside the map are skipped, not the map's";
}

} // namespace
