// The debug overlay drawn in headless ImGui frames: what each window says (read back from the
// glyphs it drew), the colours it says it in, the foreground drawings, and the physics debug switch.
#include "ai/KRClassicAIController.h"
#include "ai/KRNavData.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRProfiler.h"
#include "platform/shell/KRDebugUIRenderer.h"
#include "platform/shell/KRDebugVisualization.h"
#include "platform/shell/KRFogDebugWindow.h"
#include "player/KRLocalPlayerController.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/CreatureTestWorld.h"
#include "support/ModelDeviceScope.h"
#include "support/NavGridRows.h"
#include "support/RecordingDevice.h"
#include "support/ScriptedClock.h"
#include "support/TempDirectory.h"
#include "world/KRStaticObjectManager.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <sstream>

namespace {

class OverlayFrames : public testing::Test {
protected:
    OverlayFrames()
    {
        clearDebugVisualizationStores();
        lastRaycastHit = RaycastDebugInfo{};
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1000, 800);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~OverlayFrames() override
    {
        ImGui::DestroyContext(m_context);
        clearDebugVisualizationStores();
        lastRaycastHit = RaycastDebugInfo{};
    }

    // Draws two frames (auto-sized windows settle in the second) and returns the second one's
    // text of every window, one text line a line.
    std::string frames(KRDebugUIRenderer& renderer, const DebugUIContext& context)
    {
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            renderer.render(context);
            ImGui::Render();
        }
        std::string text;
        for (const ImGuiWindow* window : GImGui->Windows) {
            if (window->Active) {
                text += drawnText(*window->DrawList) + "\n";
            }
        }
        return text;
    }
    // The text a draw list shows, read back from its glyph quads (the default font is fixed-width).
    static std::string drawnText(const ImDrawList& list)
    {
        const ImFont* font = ImGui::GetIO().Fonts->Fonts[0];
        std::map<std::pair<float, float>, const ImFontGlyph*> byCorner;
        for (const ImFontGlyph& glyph : font->Glyphs) {
            if (glyph.Visible) {
                byCorner[{glyph.U0, glyph.V0}] = &glyph;
            }
        }
        const float advance = font->FindGlyph(' ')->AdvanceX;
        std::string text;
        float lastPen = 0.0f, lastY = 0.0f;
        for (int i = 0; i + 3 < list.VtxBuffer.Size;) {
            const ImDrawVert& corner = list.VtxBuffer[i];
            const auto found = byCorner.find({corner.uv.x, corner.uv.y});
            const ImDrawVert& opposite = list.VtxBuffer[i + 2];
            if (found == byCorner.end() || opposite.uv.x != found->second->U1 || opposite.uv.y != found->second->V1) {
                ++i;
                continue;
            }
            const ImFontGlyph& glyph = *found->second;
            const float pen = corner.pos.x - glyph.X0;
            const float y = corner.pos.y - glyph.Y0;
            if (!text.empty() && y != lastY) {
                text += '\n';
            } else if (!text.empty()) {
                text.append(static_cast<std::size_t>(std::max(0L, std::lround((pen - lastPen) / advance) - 1)), ' ');
            }
            text += static_cast<char>(glyph.Codepoint);
            lastPen = pen;
            lastY = y;
            i += 4;
        }
        return text;
    }
    static bool hasLine(const std::string& text, const std::string& line)
    {
        std::istringstream lines(text);
        for (std::string each; std::getline(lines, each);) {
            if (each == line) {
                return true;
            }
        }
        return false;
    }
    // Whether a window drew anything in that colour (text colours become vertex colours).
    static bool windowUses(const char* name, const ImVec4& color)
    {
        const ImGuiWindow* window = ImGui::FindWindowByName(name);
        return window != nullptr && drawListUses(*window->DrawList, ImGui::ColorConvertFloat4ToU32(color));
    }
    static bool drawListUses(const ImDrawList& list, ImU32 color)
    {
        for (const ImDrawVert& v : list.VtxBuffer) {
            if (v.col == color) {
                return true;
            }
        }
        return false;
    }
    static const ImDrawList& foreground() { return *ImGui::GetForegroundDrawList(); }

    ImGuiContext* m_context = ImGui::CreateContext();
    krtest::ScriptedClock clock{100.0};
};

const ImVec4 kGreen(0, 1, 0, 1);
const ImVec4 kYellow(1, 1, 0, 1);
const ImVec4 kRed(1, 0, 0, 1);


TEST_F(OverlayFrames, TheFrameRateIsColouredAgainstItsTargetAndNoCapShowsNoPercentage)
{
    struct Case {
        int fps, target;
        ImVec4 color;
        std::string frameTime;
        std::string percent;   // empty: no percentage line
    };
    const Case cases[] = {
        {48, 60, kGreen, "Frame Time: 20.8 ms", "Performance: 80% of target"},
        {47, 60, kYellow, "Frame Time: 21.3 ms", "Performance: 78% of target"},
        {36, 60, kYellow, "Frame Time: 27.8 ms", "Performance: 60% of target"},
        {35, 60, kRed, "Frame Time: 28.6 ms", "Performance: 58% of target"},
        {0, 60, kRed, "Frame Time: 0.0 ms", "Performance: 0% of target"},
        {144, 0, kGreen, "Frame Time: 6.9 ms", ""},
        {0, 0, kGreen, "Frame Time: 0.0 ms", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " of " << c.target);
        KRDebugUIRenderer renderer;
        DebugUIContext context;
        context.fps = c.fps;
        context.targetFps = c.target;
        context.now = 1.0;
        const std::string text = frames(renderer, context);
        EXPECT_TRUE(hasLine(text, "FPS: " + std::to_string(c.fps))) << text;
        EXPECT_TRUE(hasLine(text, c.frameTime)) << text;
        EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        if (c.percent.empty()) {
            EXPECT_EQ(text.find("Performance:"), std::string::npos) << text;
        } else {
            EXPECT_TRUE(hasLine(text, c.percent)) << text;
        }
        EXPECT_TRUE(windowUses("Performance Monitor", c.color));
    }
}

TEST_F(OverlayFrames, TheMonitorKeepsItsValuesForHalfASecond)
{
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.targetFps = 60;
    context.fps = 60;
    context.now = 1.0;
    frames(renderer, context);
    context.fps = 30;
    context.now = 1.5;
    EXPECT_TRUE(hasLine(frames(renderer, context), "FPS: 60"));
    context.now = 1.51;
    EXPECT_TRUE(hasLine(frames(renderer, context), "FPS: 30"));
}

TEST_F(OverlayFrames, TheLastRaycastShowsForFiveSecondsWithItsDamageMarks)
{
    struct Case {
        double age;
        bool critical, mortal;
        std::string line;
        ImVec4 color;
    };
    const Case cases[] = {
        {4.9, true, true, "Damage: x2.5 [CRITICAL] [MORTAL]", ImVec4(1, 0, 1, 1)},
        {4.9, false, true, "Damage: x2.5 [MORTAL]", ImVec4(1, 0, 1, 1)},
        {4.9, true, false, "Damage: x2.5 [CRITICAL]", kYellow},
        {4.9, false, false, "Damage: x2.5", ImVec4(1, 1, 1, 1)},
        {5.0, true, true, "No recent hits", ImVec4(0.5f, 0.5f, 0.5f, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clock.set(100.0);
        updateRaycastDebug("creature", "head", 12, glm::vec3(1), glm::vec3(0, 1, 0), 30.0f, 2.5f, c.critical, c.mortal,
                           0x10);
        KRDebugUIRenderer renderer;
        DebugUIContext context;
        context.now = 100.0 + c.age;
        const std::string text = frames(renderer, context);
        EXPECT_TRUE(hasLine(text, c.line)) << text;
        EXPECT_EQ(hasLine(text, "Surface: creature"), c.age < 5.0) << text;
        EXPECT_TRUE(windowUses("Raycast Debug", c.color));
    }
}

TEST_F(OverlayFrames, TheProfilerListsTwentyFourScopesWithNamesCutPastTwentyTwo)
{
    KRProfiler profiler(0.0, [] { return std::int64_t{0}; }, stdout);
    const std::string exact22 = "Exactly_twenty_two_ch_";
    const std::string long23 = "Twenty_three_characters";
    ASSERT_EQ(exact22.size(), 22u);
    ASSERT_EQ(long23.size(), 23u);
    profiler.AddTime(exact22, 12.0);      // red: above 10 ms
    profiler.AddTime(long23, 6.0);        // orange: above 5 ms
    profiler.AddTime("Frame_Total", 22.2);
    for (int i = 0; i < 21; ++i) {
        profiler.AddTime("Scope_" + std::to_string(i), 1.0 + i * 0.01);
    }
    profiler.AddTime("Smallest_scope", 0.5);   // the 25th by total time
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.profiler = &profiler;
    const std::string text = frames(renderer, context);
    EXPECT_TRUE(hasLine(text, exact22 + "    12.00    12.00        1")) << text;
    EXPECT_TRUE(hasLine(text, "Twenty_three_charac...     6.00     6.00        1")) << text;
    EXPECT_EQ(text.find(long23), std::string::npos);
    EXPECT_EQ(text.find("Smallest_scope"), std::string::npos);
    EXPECT_NE(text.find("Scope_0 "), std::string::npos);
    EXPECT_TRUE(hasLine(text, "Frame Budget: 200% (22.2ms/11.1ms)")) << text;
    EXPECT_TRUE(windowUses("Profiler", ImVec4(1, 0.3f, 0.3f, 1)));
    EXPECT_TRUE(windowUses("Profiler", ImVec4(1, 0.7f, 0, 1)));
}

TEST_F(OverlayFrames, TheNewestImpactIsDetailed)
{
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.recentImpacts = &recentImpacts;
    context.now = 1.0;
    EXPECT_TRUE(hasLine(frames(renderer, context), "No impacts recorded"));

    addImpactEvent(glm::vec3(0), glm::vec3(0, 1, 0), "water", 3.0f, 40.0f, "Bullet Impact");
    addFaceIntersectionEvent(glm::vec3(1, 2, 3), "terrain", 12.5f, glm::vec3(0, 1, 0), glm::vec3(1, 0, 0), 4, 5, -1,
                             "", -1, -1);
    context.now = 101.5;
    const std::string text = frames(renderer, context);
    for (const char* line : {"Recent Impacts: 2", "Latest: Face Intersection Impact", "Location: [1.0, 2.0, 3.0]",
                             "Surface: terrain (12.5m, 0dmg)", "Tile: [4, 5]", "Face Index: N/A", "Age: 1.5s ago"}) {
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    }
}

TEST_F(OverlayFrames, TrophySlotsAreDrawnUnlessBehindTheCamera)
{
    const std::vector<TrophySlotDebug> slots{{glm::vec3(0, 0, 0), glm::vec3(0.2f, 0, 0), glm::vec3(0.01f, 0, 0), 3, "Raptor"}};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.trophySlots = &slots;
    frames(renderer, context);
    EXPECT_TRUE(drawListUses(foreground(), IM_COL32(0, 255, 255, 255)));   // the slot
    EXPECT_TRUE(drawListUses(foreground(), IM_COL32(255, 255, 0, 255)));   // the stand
    EXPECT_TRUE(drawListUses(foreground(), IM_COL32(0, 255, 0, 255)));     // the facing line
    EXPECT_EQ(drawnText(foreground()), "3: Raptor");

    context.viewProjection[3][3] = -1.0f;   // every point behind the camera
    frames(renderer, context);
    EXPECT_TRUE(foreground().VtxBuffer.empty());
}

TEST_F(OverlayFrames, TheLastRayIsDrawnInItsHitsColour)
{
    struct Case {
        bool critical, mortal;
        ImU32 color;
    };
    const Case cases[] = {{true, true, IM_COL32(255, 0, 255, 255)},
                          {true, false, IM_COL32(255, 255, 0, 255)},
                          {false, false, IM_COL32(0, 255, 255, 255)}};
    for (const Case& c : cases) {
        RaycastDebugInfo hit;
        hit.valid = true;
        hit.time = 10.0;
        hit.rayLength = 5.0f;
        hit.rayOrigin = glm::vec3(-0.5f, 0, 0);
        hit.point = glm::vec3(0.5f, 0, 0);
        hit.targetPosition = glm::vec3(0, 0.5f, 0);
        hit.critical = c.critical;
        hit.mortal = c.mortal;
        ImGui::NewFrame();
        KRDebugUIRenderer::renderRaycastDebug(hit, glm::mat4(1.0f), 14.9);
        ImGui::Render();
        EXPECT_TRUE(drawListUses(foreground(), c.color));
        EXPECT_TRUE(drawListUses(foreground(), IM_COL32(0, 255, 0, 200)));   // the target square

        ImGui::NewFrame();
        KRDebugUIRenderer::renderRaycastDebug(hit, glm::mat4(1.0f), 15.0);
        ImGui::Render();
        EXPECT_TRUE(foreground().VtxBuffer.empty());
    }
}

TEST(DebugUIPhysicsSwitch, ThePhysicsWorldIsToldOncePerChange)
{
    std::vector<bool> told;
    int drawn = 0;
    KRPhysicsDebugHooks hooks{[&](bool on) { told.push_back(on); },
                              [&](const glm::mat4&, const glm::vec3&, bool) { ++drawn; }};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.physics = &hooks;
    for (const bool on : {false, true, true, false, false, true}) {
        context.physicsDebug = on;
        renderer.renderWorldDebugGeometry(context);
    }
    EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(drawn, 3);
}

TEST_F(OverlayFrames, AFrameRendersOnTheNullDevice)
{
    KRRhiNullDevice device({});
    auto imgui = device.createImGui();
    const std::vector<TrophySlotDebug> slots{{glm::vec3(0), glm::vec3(0.5f, 0, 0), glm::vec3(0, 1, 0), 1, "Stag"}};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.trophySlots = &slots;
    frames(renderer, context);
    KRRhiPassDesc pass;
    device.cmd().beginPass(pass);
    imgui->render(ImGui::GetDrawData());
    device.cmd().endPass();
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
    EXPECT_TRUE(drawListUses(foreground(), IM_COL32(0, 255, 255, 255)));
}


// A walled corridor whose channel graph has nodes at cells (2, 2), (31, 2) and (26, 2), joined
// 1-3 and 2-3; every node and edge is 2 wide.
KRNavData corridorGraph()
{
    const std::string wall(34, '#');
    const std::string open = "#" + std::string(32, '.') + "#";
    KRNavData grid;
    testing::internal::CaptureStdout();
    grid.initAndRunPipeline(34, 5, krtest::navFlagsFrom({wall, open, open, open, wall}), 0);
    testing::internal::GetCapturedStdout();
    return grid;
}


TEST_F(OverlayFrames, NavEdgesShowWhenAnEndIsWithin960Units)
{
    const KRNavData grid = corridorGraph();
    ASSERT_EQ(grid.getChannelNodeCount(), 3u);
    const KRNavChannelOverlay::Source source{&grid, [](float, float) { return 0.0f; }, 16.0f};
    // Screen x covers world x from -1000 to 1000; the nodes stand at x = 40, 504 and 424, z = 40.
    glm::mat4 viewProjection(1.0f);
    viewProjection[0][0] = 1.0f / 1000.0f;
    viewProjection[2][2] = 0.0f;
    viewProjection[1][1] = 1.0f / 1000.0f;
    struct Case {
        float viewerX;
        int lines, nodes;
    };
    // At exactly 960 units from node 1 its edge to node 3 is drawn (node 3 is not near); just
    // beyond, nothing is near. From x = 40 everything is near.
    const Case cases[] = {{40.0f - 960.0f, 1, 1}, {40.0f - 960.5f, 0, 0}, {40.0f, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewerX);
        KRDebugUIRenderer renderer;
        renderer.showNavChannels = true;
        DebugUIContext context;
        context.navChannels = &source;
        context.viewProjection = viewProjection;
        context.viewerPosition = glm::vec3(c.viewerX, 0.0f, 40.0f);
        frames(renderer, context);
        const ImU32 edgeColour = IM_COL32(255 - 80, 80, 80, 100);
        const ImU32 nodeColour = IM_COL32(100, 80, 255, 180);
        int lines = 0, nodes = 0;
        for (const ImDrawVert& v : foreground().VtxBuffer) {
            lines += v.col == edgeColour;
            nodes += v.col == nodeColour;
        }
        EXPECT_EQ(lines / 4, c.lines);   // a line is one quad
        EXPECT_EQ(nodes > 0, c.nodes > 0);
    }
}

TEST(DebugUIHealthColours, ShareOfMaximumDecidesAndTheDeadAreGrey)
{
    struct Case {
        float health;
        bool dead;
        ImVec4 color;
    };
    const ImVec4 orange(1, 0.6f, 0, 1);
    const Case cases[] = {
        {100.0f, false, kGreen}, {75.1f, false, kGreen}, {75.0f, false, kYellow}, {50.1f, false, kYellow},
        {50.0f, false, orange},  {25.1f, false, orange}, {25.0f, false, kRed},    {0.0f, false, kRed},
        {100.0f, true, ImVec4(0.5f, 0.5f, 0.5f, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.health << (c.dead ? " dead" : ""));
        const ImVec4 got = KRDebugUIRenderer::healthColor(c.health, 100.0f, c.dead);
        EXPECT_EQ(std::tie(got.x, got.y, got.z, got.w), std::tie(c.color.x, c.color.y, c.color.z, c.color.w));
    }
}

TEST_F(OverlayFrames, TheHealthMonitorCountsEveryEntryButListsOnlyCreatures)
{
    const std::vector<KRClassicAIController*> creatures{nullptr};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.creatures = &creatures;
    EXPECT_TRUE(hasLine(frames(renderer, context), "Active AI: 1"));
}


using krtest::CreatureTestWorld;

// The creature test world's files loaded on a recording device: its creature model and a map.
class OverlayWorldRig {
public:
    OverlayWorldRig() : world(folder.path())
    {
        KRTexture::setDevice(&device);
        testing::internal::CaptureStdout();
        model = std::make_shared<V2CarFile>(world.writeModel().string());
        testing::internal::GetCapturedStdout();
    }
    ~OverlayWorldRig()
    {
        KRClassicAIController::s_geoTemplateCache.clear();   // its models' textures go with this device
        KRTexture::setDevice(nullptr);
    }

    std::shared_ptr<V2MapFile> map(CreatureTestWorld::Map which)
    {
        const auto path = world.writeMap(which);
        testing::internal::CaptureStdout();
        resources = std::make_shared<V2MapRscFile>(device, CreatureTestWorld::mapType(which),
                                                   CreatureTestWorld::rscPathOf(path).string(), folder.path().string());
        auto loaded = std::make_shared<V2MapFile>(CreatureTestWorld::mapType(which), path.string(), resources, false);
        testing::internal::GetCapturedStdout();
        return loaded;
    }

    std::unique_ptr<KRClassicAIController> creature(BehaviorType archetype, const std::string& name)
    {
        auto made = std::make_unique<KRClassicAIController>(CreatureTestWorld::record(archetype), nullptr, model,
                                                            nullptr, nullptr);
        made->setSpawnName(name);
        return made;
    }

    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    krtest::RecordingDevice device;
    CreatureTestWorld world;
    std::shared_ptr<V2CarFile> model;
    std::shared_ptr<V2MapRscFile> resources;
};

// Straight down onto a ground point from high above, 64 units across the display's width.
glm::mat4 lookingDownOn(const glm::vec3& point)
{
    return glm::ortho(-32.0f, 32.0f, -25.6f, 25.6f, 1.0f, 8000.0f) *
           glm::lookAt(point + glm::vec3(0, 4000, 0), point, glm::vec3(0, 0, -1));
}

// A hunter standing at a place (the camera is its position).
class StandingHunter : public KRLocalPlayerController {
public:
    explicit StandingHunter(const glm::vec3& place, const glm::vec3& looking = glm::vec3(0, 0, 1))
    {
        getCamera()->position = place;
        getCamera()->forward = looking;
    }
};


TEST_F(OverlayFrames, TheHealthMonitorListsLivingAndDeadCreaturesByName)
{
    OverlayWorldRig rig;
    auto grazer = rig.creature(BehaviorType::PURE_HERBIVORE, "Grazer");
    auto hunter = rig.creature(BehaviorType::AGGRESSIVE_PREDATOR, "Stalker");
    grazer->maxHealth = 200.0f;
    grazer->health = 50.0f;
    hunter->dead = true;
    hunter->health = 0.0f;
    const std::vector<KRClassicAIController*> creatures{grazer.get(), nullptr, hunter.get()};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.creatures = &creatures;
    const std::string text = frames(renderer, context);

    EXPECT_TRUE(hasLine(text, "Active AI: 3")) << text;
    EXPECT_TRUE(hasLine(text, "[C] Grazer: 50/200")) << text;
    char dead[64];
    std::snprintf(dead, sizeof dead, "[C] Stalker: 0/%.0f [DEAD]", hunter->maxHealth);
    EXPECT_TRUE(hasLine(text, dead)) << text;
    EXPECT_TRUE(windowUses("AI Health Monitor", kRed));                      // 25 % is red, and so is the dead mark
    EXPECT_TRUE(windowUses("AI Health Monitor", ImVec4(0.5f, 0.5f, 0.5f, 1)));   // the dead creature's line
}

TEST_F(OverlayFrames, TheCollisionWindowKeepsTheHuntersPlaceForATenthOfASecond)
{
    StandingHunter hunter(glm::vec3(100.3f, 20.0f, -3.5f), glm::vec3(0.6f, 0.0f, 0.8f));
    const std::vector<VisualImpactMarker> markers(2);
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.player = &hunter;
    context.impactMarkers = &markers;
    context.now = 10.0;
    std::string text = frames(renderer, context);
    for (const char* line : {"Player Pos: 100.3, 20.0, -3.5", "Facing: 0.60, 0.00, 0.80", "Impact Markers: 2"}) {
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    }

    hunter.getCamera()->position = glm::vec3(1, 2, 3);
    context.now = 10.1;
    EXPECT_TRUE(hasLine(frames(renderer, context), "Player Pos: 100.3, 20.0, -3.5"));
    context.now = 10.2;
    EXPECT_TRUE(hasLine(frames(renderer, context), "Player Pos: 1.0, 2.0, 3.0"));
}

TEST_F(OverlayFrames, TheGroundUnderTheHunterShowsItsCellAndWhetherItSlides)
{
    struct Case {
        float column, row;   // tiles, with the place inside the cell
        const char* tileLine;
        const char* slide;
        ImU32 foot;
        bool arrow;
    };
    const Case cases[] = {
        {40.25f, 100.5f, "Tile: 40,100 (0.25,0.50)", "Slide: none", IM_COL32(100, 255, 100, 255), false},
        {170.75f, 30.0f, "Tile: 170,30 (0.75,0.00)", "Slide: ACTIVE", IM_COL32(255, 100, 100, 255), true},
    };
    OverlayWorldRig rig;
    const auto map = rig.map(CreatureTestWorld::Map::Slopes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileLine);
        const glm::vec3 place(c.column * 16.0f + 8.0f, 0.0f, c.row * 16.0f + 8.0f);
        const auto ground = KRPlayerGroundOverlay::measure(*map, place);
        StandingHunter hunter(glm::vec3(place.x, ground.foot.y + 10.0f, place.z));
        KRDebugUIRenderer renderer;
        DebugUIContext context;
        context.player = &hunter;
        context.map = map.get();
        context.viewProjection = lookingDownOn(ground.foot);
        frames(renderer, context);
        const std::string text = drawnText(foreground());
        EXPECT_TRUE(hasLine(text, c.tileLine)) << text;
        EXPECT_TRUE(hasLine(text, c.slide)) << text;
        EXPECT_TRUE(drawListUses(foreground(), c.foot));
        EXPECT_EQ(drawListUses(foreground(), IM_COL32(255, 50, 50, 200)), c.arrow);
        if (c.arrow) {
            EXPECT_LT(ground.downhill.x, -0.99f);   // the slope rises with x
        }
    }
}

TEST_F(OverlayFrames, TheCellCornersAreReadRowByRowAndTheGradientFromThem)
{
    OverlayWorldRig rig;
    const auto map = rig.map(CreatureTestWorld::Map::Slopes);
    const int column = CreatureTestWorld::kCliffStart + 2, row = 7;
    const auto ground = KRPlayerGroundOverlay::measure(*map, glm::vec3(column * 16.0f + 12.0f, 0.0f, row * 16.0f + 12.0f));
    const float west = map->getHeightAt(row * map->getWidth() + column);
    const float east = map->getHeightAt(row * map->getWidth() + column + 1);
    EXPECT_GT(east, west);
    EXPECT_EQ(ground.corners, (std::array<float, 4>{west, east, west, east}));
    EXPECT_NEAR(ground.slope, std::atan((east - west) / 16.0f) * 180.0f / 3.14159265f, 1e-3f);
    EXPECT_GE(ground.maxSlope, ground.slope);
}

TEST(DebugUIFogDepths, TheHunterAndTheGroundAreMeasuredDownFromTheCeiling)
{
    struct Case {
        float playerY, terrainHeight;
        float camera, terrain, normalizedSum, fogValue;
        bool above;
    };
    const Case cases[] = {
        {60.0f, 20.0f, 40.0f, 80.0f, 30.0f, 15.0f, false},
        {150.0f, 80.0f, 0.0f, 20.0f, 5.0f, 2.5f, false},   // the hunter above, the ground in it
        {150.0f, 120.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
    };
    KRTerrainFog::Zone zone;
    zone.altitude = 100.0f;
    zone.transparency = 50.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playerY << " over " << c.terrainHeight);
        const auto depths = KRFogDebugWindow::depths(zone, c.playerY, c.terrainHeight);
        EXPECT_FLOAT_EQ(depths.camera, c.camera);
        EXPECT_FLOAT_EQ(depths.terrain, c.terrain);
        EXPECT_FLOAT_EQ(depths.normalizedSum, c.normalizedSum);
        EXPECT_FLOAT_EQ(depths.distanceFactor, 0.5f);
        EXPECT_FLOAT_EQ(depths.fogValue, c.fogValue);
        EXPECT_EQ(depths.aboveFog(), c.above);
    }
}

TEST_F(OverlayFrames, TheFogWindowSaysWhenThereIsNoFogUnderTheHunter)
{
    OverlayWorldRig rig;
    const auto map = rig.map(CreatureTestWorld::Map::Flat);
    const KRTerrainFog fog(rig.device, *map, rig.resources);
    const glm::vec3 place(40 * 16.0f + 8.0f, 0.0f, 50 * 16.0f + 8.0f);
    const float ground = map->getInterpolatedTerrainHeight(place.x, place.z);
    StandingHunter hunter(place + glm::vec3(0, ground + 12.5f, 0));
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.player = &hunter;
    context.map = map.get();
    context.fog = &fog;
    context.now = 1.0;
    context.screenWidth = 1000;
    const std::string text = frames(renderer, context);
    char terrainLine[64];
    std::snprintf(terrainLine, sizeof terrainLine, "Terrain Height: %.2f", ground);
    for (const char* line : {"=== FOG DEBUG ===", static_cast<const char*>(terrainLine), "Height Above Terrain: 12.50",
                             "Fog Zone Index: -1", "No fog at this location", "All Fog Zones (0):"}) {
        EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
    }
}

TEST(DebugUIWorldGeometry, BlockedTilesAreDrawnOnlyWhileTheirSwitchIsOn)
{
    OverlayWorldRig rig;
    KRSimpleGeometry::setShaderDevice(&rig.device);
    const auto map = rig.map(CreatureTestWorld::Map::Flat);
    map->setWalkableFlagsAt({10.0f, 12.0f}, 2);   // blocked for creatures
    KRStaticObjectManager objects(rig.device);
    objects.initialize(map.get(), nullptr);
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.staticObjects = &objects;
    for (const bool blockedTiles : {false, true}) {
        SCOPED_TRACE(blockedTiles ? "blocked tiles on" : "blocked tiles off");
        rig.device.draws.clear();
        context.showBounds = true;   // no colliding objects: no boxes
        context.showBlockedTiles = blockedTiles;
        renderer.renderWorldDebugGeometry(context);
        ASSERT_EQ(rig.device.draws.size(), blockedTiles ? 1U : 0U);
        if (blockedTiles) {
            EXPECT_EQ(rig.device.draws.front().instanceCount, 1);
        }
    }
    KRSimpleGeometry::setShaderDevice(nullptr);
}

} // namespace
