// The debug overlay drawn in headless ImGui frames: what each window says (read back from the
// glyphs it drew), the colours it says it in, the foreground drawings, and the physics debug switch.
#include "ai/KRAIHitZoneManager.h"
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
#include "world/core/KRWorldModel.h"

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
    for (const char* line : {"Player Pos: 100.3, 20.0, -3.5", "World Pos: 100.3, -3.5", "Facing: 0.60, 0.00, 0.80",
                             "Impact Markers: 2"}) {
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

TEST_F(OverlayFrames, TheWaterWindowSaysWhetherTheHunterIsUnderAboveOrAwayFromWater)
{
    struct Case {
        bool underwater;
        float level, depth, height;
        std::vector<std::string> lines;
        ImVec4 color;
    };
    const Case cases[] = {
        {true, 50.0f, 12.5f, 37.5f, {"UNDERWATER", "Water Level: 50.0", "Depth: 12.5"}, ImVec4(0, 0.8f, 1, 1)},
        {false, 50.0f, 0.0f, 62.0f, {"ABOVE WATER", "Water Level: 50.0", "Height Above: 12.0"}, kYellow},
        {false, KRBasePlayerController::kNoWaterLevel, 0.0f, 62.0f, {"ON LAND"}, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        StandingHunter hunter(glm::vec3(10.0f, c.height, 20.0f));
        hunter.underwater = c.underwater;
        hunter.waterLevel = c.level;
        hunter.waterDepth = c.depth;
        KRDebugUIRenderer renderer;
        DebugUIContext context;
        context.player = &hunter;
        context.now = 1.0;
        const std::string text = frames(renderer, context);
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
        }
        if (c.lines.size() == 1) {
            EXPECT_EQ(text.find("Water Level"), std::string::npos) << text;
        }
        EXPECT_TRUE(windowUses("Water Status", c.color));
    }
    KRDebugUIRenderer renderer;
    frames(renderer, DebugUIContext{});   // no hunter, no window
    const ImGuiWindow* window = ImGui::FindWindowByName("Water Status");
    EXPECT_TRUE(window == nullptr || !window->Active);
}

TEST(DebugUICreatureLabels, TheLabelNamesThePackRoleStateCountersAndDistance)
{
    OverlayWorldRig rig;
    auto creature = rig.creature(BehaviorType::AGGRESSIVE_PREDATOR, "Stalker");
    creature->position = glm::vec3(100.0f, 0.0f, 100.0f);
    creature->playerPosition = glm::vec3(148.0f, 30.0f, 164.0f);   // 80 units, five tiles
    creature->state = AIState::ACTIVE;
    creature->speed = 1.5f;
    creature->health = 50.7f;
    creature->maxHealth = 200.0f;
    creature->noWayCount = 3;
    creature->escaping = true;
    creature->escapeLevel = 2;
    creature->afraidTimeMs = 4500;
    creature->detourSide = -1;
    creature->detourRepeatCount = 2;
    creature->routingViaWaypoint = true;
    creature->blockedChecks = 7;
    creature->packId = 4;
    creature->packSlot = 3;
    EXPECT_EQ(creature->buildDebugOverlayString(), "Stalker [F3]\nstate=CHASE  vspd=1.5  hp=50/200\n"
                                                   "NoWay=3  esc=Y/L2  afraid=4\navoid=n  side=-1  retrig=2\n"
                                                   "ipt=Y  blocked=7  fmTgt=n\ndist=5.0t");
    struct Case {
        std::int32_t packId, packSlot;
        AIState state;
        std::string firstLines;
    };
    const Case cases[] = {
        {4, 0, AIState::PASSIVE, "Stalker [LEAD]\nstate=PASSIVE "},
        {-1, -1, AIState::DETECT_TRIGGER, "Stalker\nstate=DETECT "},
        {-1, -1, AIState::DAMAGE_ABORT, "Stalker\nstate=DMG_ABT "},
        {-1, -1, static_cast<AIState>(3), "Stalker\nstate=? "},
        {-1, -1, static_cast<AIState>(6), "Stalker\nstate=? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLines);
        creature->packId = c.packId;
        creature->packSlot = c.packSlot;
        creature->state = c.state;
        EXPECT_EQ(creature->buildDebugOverlayString().rfind(c.firstLines, 0), 0u) << creature->buildDebugOverlayString();
    }
}

TEST_F(OverlayFrames, CreatureLabelsFloatOverCreaturesWhoseSwitchIsOnAndInView)
{
    OverlayWorldRig rig;
    auto creature = rig.creature(BehaviorType::PURE_HERBIVORE, "Grazer");
    creature->config.scale = 0.5f;
    const std::vector<KRClassicAIController*> creatures{nullptr, creature.get()};
    DebugUIContext context;
    context.creatures = &creatures;
    context.viewProjection = lookingDownOn(glm::vec3(0.0f));
    const std::string name = "##aiOverlay_" + std::to_string(creature->getUniqueId());
    struct Case {
        bool on;
        glm::vec3 place;
        bool shown;
    };
    // The view spans 64 units across: 1.2 of the half width is 38.4 units from the centre.
    const Case cases[] = {{true, glm::vec3(0.0f), true},
                          {false, glm::vec3(0.0f), false},
                          {true, glm::vec3(38.0f, 0.0f, 0.0f), true},
                          {true, glm::vec3(39.0f, 0.0f, 0.0f), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.on << " at x " << c.place.x);
        creature->debugLabel = c.on;
        creature->position = c.place;
        for (int i = 0; i < 2; ++i) {
            ImGui::NewFrame();
            KRDebugUIRenderer::renderLiveWorldOverlays(context);
            ImGui::Render();
        }
        const ImGuiWindow* window = ImGui::FindWindowByName(name.c_str());
        const bool shown = window != nullptr && window->Active;
        ASSERT_EQ(shown, c.shown);
        if (!shown) {
            continue;
        }
        // Its bottom centre sits on the point 40 units (80 at this scale) above the creature,
        // which looking straight down is the creature's own screen point.
        const ImVec2 at = *KRDebugUIRenderer::project(context.viewProjection, c.place);
        EXPECT_NEAR(window->Pos.x + window->Size.x * 0.5f, at.x, 1.0f);
        EXPECT_NEAR(window->Pos.y + window->Size.y, at.y, 1.0f);
        const std::string text = drawnText(*window->DrawList);
        if (c.place.x == 0.0f) {   // the label at the edge runs off the display, its text cut there
            EXPECT_EQ(text.substr(0, text.find('\n')), "Grazer") << text;
        }
        EXPECT_TRUE(drawListUses(*window->DrawList, ImGui::ColorConvertFloat4ToU32(ImVec4(1, 0.85f, 0.4f, 1))));
    }
}

TEST_F(OverlayFrames, CreatureRoutesShowTheLegsAheadTheLegWalkedAndTheNextNode)
{
    const KRNavData grid = corridorGraph();
    const KRNavChannelOverlay::Source source{&grid, [](float, float) { return 0.0f; }, 16.0f};
    glm::mat4 viewProjection(1.0f);
    viewProjection[0][0] = 1.0f / 1000.0f;
    viewProjection[1][1] = 1.0f / 1000.0f;
    viewProjection[2][2] = 0.0f;
    const ImU32 walked = IM_COL32(100, 100, 100, 120), ahead = IM_COL32(255, 255, 0, 220);
    const ImU32 next = IM_COL32(255, 255, 0, 255), ring = IM_COL32(255, 200, 0, 180);
    struct Case {
        const char* what;
        KRNavChannelOverlay::Route route;
        bool walked, ahead, next;
    };
    const Case cases[] = {
        {"heading for the second node", {true, {1, 3, 2}, 1}, true, true, true},
        {"at the start", {true, {1, 3, 2}, 0}, false, true, true},
        {"on the last leg", {true, {1, 3, 2}, 2}, true, false, true},
        {"past the end", {true, {1, 3, 2}, 3}, false, false, false},
        {"not active", {false, {1, 3, 2}, 1}, false, false, false},
        {"naming nodes the graph lacks", {true, {1, 9, 0}, 0}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<KRNavChannelOverlay::Route> routes{c.route};
        KRDebugUIRenderer renderer;
        renderer.showNavChannels = true;
        DebugUIContext context;
        context.navChannels = &source;
        context.creatureRoutes = &routes;
        context.viewProjection = viewProjection;
        context.viewerPosition = glm::vec3(40.0f, 0.0f, 40.0f);
        frames(renderer, context);
        EXPECT_EQ(drawListUses(foreground(), walked), c.walked);
        EXPECT_EQ(drawListUses(foreground(), ahead), c.ahead);
        EXPECT_EQ(drawListUses(foreground(), next), c.next);
        EXPECT_EQ(drawListUses(foreground(), ring), c.next);
    }
}

TEST(DebugUIWorldGeometry, HitZonesAreASphereAtEachEndOfACapsule)
{
    OverlayWorldRig rig;
    auto creature = rig.creature(BehaviorType::PURE_HERBIVORE, "Grazer");
    auto bare = rig.creature(BehaviorType::PURE_HERBIVORE, "Bare");
    bare->hitZones.reset();
    creature->hitZones = std::make_unique<KRAIHitZoneManager>();
    creature->hitZones->setupHitZones("grazer", 1.0f, nullptr, 5.0f, 20.0f, 10.0f);
    creature->hitZones->updateHitZones(glm::vec3(100.0f, 0.0f, 50.0f), 0.0f, glm::vec3(1.0f), false, 0.0f, 0.0f,
                                       nullptr, 0.0f);
    const AIHitZone& zone = creature->hitZones->zones().at(0);
    ASSERT_EQ(zone.shape, AIHitZone::Capsule);
    const auto instances = KRDebugUIRenderer::hitZoneInstances({nullptr, bare.get(), creature.get()});
    ASSERT_EQ(instances.size(), 2u);
    const std::pair<glm::vec3, const glm::mat4*> ends[] = {{zone.worldStart, &instances[0]}, {zone.worldEnd, &instances[1]}};
    for (const auto& [at, matrix] : ends) {
        EXPECT_EQ(glm::vec3((*matrix)[3]), at);
        EXPECT_FLOAT_EQ((*matrix)[0][0], zone.worldRadius);
        EXPECT_FLOAT_EQ((*matrix)[1][1], zone.worldRadius);
    }
}

TEST(DebugUIWorldGeometry, WorldModelBoxesAndCylindersStandOnEveryPlacement)
{
    KRWorldModel::ObjectInfo info;
    info.radius = 32;   // two units, a cylinder radius of one
    info.yLo = 16;
    info.yHi = 80;
    KRWorldModel model(info);
    model.addNear(Transform(glm::vec3(10.0f, 5.0f, 20.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
    model.addNear(Transform(glm::vec3(-4.0f, 0.0f, 0.0f), glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(2.0f)));
    const auto boxes = model.boundingBoxInstances();
    const auto cylinders = model.radiusCylinderInstances();
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_EQ(cylinders.size(), 2u);
    const glm::mat4 box = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 8.0f, 20.0f)), glm::vec3(4.0f));
    const glm::mat4 cylinder =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(10.0f, 6.0f, 20.0f)), glm::vec3(1.0f, 4.0f, 1.0f));
    EXPECT_EQ(boxes[0], box);
    EXPECT_EQ(cylinders[0], cylinder);
    EXPECT_EQ(glm::vec3(boxes[1][3]), glm::vec3(-4.0f, 3.0f, 0.0f));   // placements are not turned or scaled

    info.radius = 0;
    KRWorldModel flat(info);
    flat.addNear(Transform(glm::vec3(0.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
    EXPECT_TRUE(flat.boundingBoxInstances().empty());
    EXPECT_TRUE(flat.radiusCylinderInstances().empty());
}

TEST(DebugUIWorldGeometry, BoundsShowModelsAndHitZonesOnlyWhileTheirToggleIsOn)
{
    OverlayWorldRig rig;
    KRSimpleGeometry::setShaderDevice(&rig.device);
    const auto map = rig.map(CreatureTestWorld::Map::Flat);
    KRWorldModel::ObjectInfo info;
    info.radius = 32;
    info.yHi = 64;
    auto model = std::make_unique<KRWorldModel>(info);
    for (int i = 0; i < 3; ++i) {
        model->addNear(Transform(glm::vec3(16.0f * i, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f)));
    }
    std::vector<std::unique_ptr<KRWorldModel>> models;
    models.push_back(std::move(model));
    rig.resources->setWorldModels(std::move(models));
    auto creature = rig.creature(BehaviorType::PURE_HERBIVORE, "Grazer");
    creature->hitZones = std::make_unique<KRAIHitZoneManager>();
    creature->hitZones->setupHitZones("grazer", 1.0f, nullptr, 5.0f, 20.0f, 10.0f);
    const std::vector<KRClassicAIController*> creatures{creature.get()};
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.mapResources = rig.resources.get();
    context.creatures = &creatures;
    for (const bool bounds : {false, true}) {
        SCOPED_TRACE(bounds ? "bounds on" : "bounds off");
        rig.device.draws.clear();
        context.showBounds = bounds;
        testing::internal::CaptureStdout();
        renderer.renderWorldDebugGeometry(context);
        testing::internal::GetCapturedStdout();
        std::vector<int> instances;
        for (const auto& draw : rig.device.draws) {
            instances.push_back(draw.instanceCount);
        }
        // The box and the cylinder of each placement, then both ends of the capsule.
        const std::vector<int> expected = bounds ? std::vector<int>{3, 3, 2} : std::vector<int>{};
        EXPECT_EQ(instances, expected);
    }
    KRSimpleGeometry::setShaderDevice(nullptr);
}

TEST_F(OverlayFrames, TheRaycastSnapshotWindowShowsPoseRayAndHitAndClearsOnRequest)
{
    KRRaycastSnapshotWindow::View view;
    view.characterName = "Stalker";
    view.captureTime = 12.5;
    view.position = glm::vec3(1, 2, 3);
    view.yaw = 0.5f;
    view.animationName = "Walk";
    view.fromFrame = 3;
    view.toFrame = 4;
    view.blend = 0.25f;
    view.localOrigin = glm::vec3(-16, 0, 8);
    view.hit = true;
    view.faceIndex = 7;
    view.faceFlags = 0x11;
    int cleared = 0;
    std::optional<KRRaycastSnapshotWindow::View> held = view;
    const KRRaycastSnapshotWindow::Source source{[&] { return held; }, [&] { ++cleared; held.reset(); }};
    ImGui::GetIO().DisplaySize = ImVec2(1000, 1600);
    KRDebugUIRenderer renderer;
    DebugUIContext context;
    context.raycastSnapshots = &source;
    // Tall enough for every line: the window opens at 400 × 350 and would scroll.
    const auto show = [&] {
        ImGui::NewFrame();
        renderer.render(context);
        ImGui::Render();
        ImGui::NewFrame();
        ImGui::SetWindowSize("Raycast Scene Snapshot", ImVec2(500, 1100));
        renderer.render(context);
        ImGui::Render();
        return drawnText(*ImGui::FindWindowByName("Raycast Scene Snapshot")->DrawList);
    };
    struct Case {
        bool hit;
        std::uint32_t flags;
        std::vector<std::string> lines, absent;
    };
    const Case cases[] = {
        {true, 0x11, {"HIT!", "Face Index: 7", "Face Flags: 0x0011", "[MORTAL FACE]"}, {"MISS"}},
        {true, 0x01, {"HIT!", "Face Flags: 0x0001"}, {"[MORTAL FACE]", "MISS"}},
        {false, 0x11, {"MISS"}, {"HIT!", "[MORTAL FACE]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front());
        held->hit = c.hit;
        held->faceFlags = c.flags;
        const std::string text = show();
        for (const char* line : {"Character: Stalker", "Capture Time: 12.500", "Position: [1.0, 2.0, 3.0]",
                                 "Yaw: 0.500 (render: 3.642)", "Animation: Walk", "Frames: 3 -> 4 @ 0.25",
                                 "Local Origin: [-16.0, 0.0, 8.0]"}) {
            EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
        }
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
        }
        for (const std::string& line : c.absent) {
            EXPECT_FALSE(hasLine(text, line)) << line << "\n" << text;
        }
    }

    // Pressing "Clear Snapshots" clears the visualizer, and the window goes with its snapshot.
    ImGuiWindow* window = ImGui::FindWindowByName("Raycast Scene Snapshot");
    const ImGuiID clearButton = window->GetID("Clear Snapshots");
    ImGuiIO& io = ImGui::GetIO();
    const float x = window->Pos.x + 30.0f;
    for (float y = window->Pos.y; y < window->Pos.y + window->Size.y && cleared == 0; y += 2.0f) {
        io.MousePos = ImVec2(x, y);
        frames(renderer, context);
        if (GImGui->HoveredId != clearButton) {
            continue;
        }
        io.MouseDown[0] = true;
        frames(renderer, context);
        io.MouseDown[0] = false;
        frames(renderer, context);
    }
    EXPECT_EQ(cleared, 1);
    frames(renderer, context);
    EXPECT_FALSE(ImGui::FindWindowByName("Raycast Scene Snapshot")->Active);
}

} // namespace
