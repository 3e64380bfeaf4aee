// The session's debug overlay feed: what the overlay's context is filled with, the F1 switch, and
// a frame that ages the debug stores and draws the windows only while the switch is on.
#include "SessionDoubles.h"
#include "main/KRDebugOverlayFeed.h"
#include "main/KRSessionEnd.h"
#include "main/KRSessionRecord.h"
#include "platform/KRInputFrame.h"
#include "platform/KRProfiler.h"
#include "platform/shell/KRDebugVisualization.h"
#include "render/KRFrameLimiter.h"
#include "render/core/KRViewDistanceManager.h"
#include "support/ScriptedClock.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

namespace {

struct DebugOverlayFeed : testing::Test {
    DebugOverlayFeed() { clearDebugVisualizationStores(); }
    ~DebugOverlayFeed() override { clearDebugVisualizationStores(); }

    krtest::DrivenProcess driven;
    KRSessionRecord session;
};

TEST_F(DebugOverlayFeed, TheContextCarriesTheLimiterTheSessionAndTheStores)
{
    driven.process.frameLimiter->setCap(90);
    KRClassicAIController* const noCreature = nullptr;
    session.creatures.push_back(noCreature);
    const DebugUIContext context = KRDebugOverlayFeed::context(driven.process, session, 12.5, 0.02);
    EXPECT_EQ(context.targetFps, 90);
    EXPECT_EQ(context.fps, driven.process.frameLimiter->framesInLastSecond());
    EXPECT_EQ(context.now, 12.5);
    EXPECT_EQ(context.deltaTime, 0.02);
    EXPECT_EQ(context.screenWidth, 640);
    EXPECT_EQ(context.creatures, &session.creatures);
    EXPECT_EQ(context.recentImpacts, &recentImpacts);
    EXPECT_EQ(context.impactMarkers, &visualImpactMarkers);
    EXPECT_EQ(context.trophySlots, &trophySlotDebugInfo);
    EXPECT_EQ(context.map, nullptr);
    EXPECT_FLOAT_EQ(context.frameBudgetMs, KRViewDistanceManager::instance().frameBudgetMs);
    EXPECT_FLOAT_EQ(context.baseViewDistance, KRViewDistanceManager::instance().baseViewDistance);
}

TEST_F(DebugOverlayFeed, F1FlipsTheSwitchOncePerPressWhileDebugKeysAreEnabled)
{
    struct Case {
        bool debugKeys;
        bool expected;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.debugKeys ? "debug keys on" : "debug keys off");
        KRDebugOverlayFeed feed(false);
        KRInputFrame held;
        held.setKey(KRDebugOverlayFeed::kToggleKey);
        const KRInputFrame released;
        feed.followToggleKey(held, c.debugKeys);
        EXPECT_EQ(feed.showDebugUI, c.expected);
        feed.followToggleKey(held, c.debugKeys);   // still held: no second flip
        EXPECT_EQ(feed.showDebugUI, c.expected);
        feed.followToggleKey(released, c.debugKeys);
        feed.followToggleKey(held, c.debugKeys);
        EXPECT_FALSE(feed.showDebugUI);
    }
}

TEST_F(DebugOverlayFeed, AFrameAgesTheStoresAndDrawsTheWindowsOnlyWhileSwitchedOn)
{
    ImGuiContext* imgui = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(640, 480);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    {
        krtest::ScriptedClock clock{100.0};
        addImpactEvent(glm::vec3(0.0f), glm::vec3(0, 1, 0), "terrain", 5.0f, 10.0f, "Bullet Impact");
        for (const bool on : {false, true}) {
            SCOPED_TRACE(on ? "switched on" : "switched off");
            KRDebugOverlayFeed feed(on);
            ImGui::NewFrame();
            feed.frame(driven.process, session, 105.0, 0.016, true);
            ImGui::Render();
            const ImGuiWindow* window = ImGui::FindWindowByName("Performance Monitor");
            EXPECT_EQ(window != nullptr && window->Active, on);
        }
        EXPECT_EQ(visualImpactMarkers.size(), 1u);
        EXPECT_EQ(impactMarkerTransforms.size(), 1u);
        KRDebugOverlayFeed feed(true);
        feed.frame(driven.process, session, 110.5, 0.016, false);   // no ImGui frame: ageing only
        EXPECT_TRUE(visualImpactMarkers.empty());
        EXPECT_EQ(recentImpacts.size(), 1u);   // the history does not age
    }
    ImGui::DestroyContext(imgui);
}

TEST_F(DebugOverlayFeed, TheSessionEndEmptiesTheStoresButKeepsTheLastRaycast)
{
    addImpactEvent(glm::vec3(0.0f), glm::vec3(0, 1, 0), "terrain", 5.0f, 10.0f, "Bullet Impact");
    trophySlotDebugInfo.push_back(TrophySlotDebug{});
    updateRaycastDebug("creature", "", -1, glm::vec3(0.0f), glm::vec3(0, 1, 0), 3.0f, 1.0f, false, false, 0);
    testing::internal::CaptureStdout();
    KRSessionEnd::cleanUp(driven.process, session);
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(recentImpacts.empty());
    EXPECT_TRUE(visualImpactMarkers.empty());
    EXPECT_TRUE(trophySlotDebugInfo.empty());
    EXPECT_TRUE(lastRaycastHit.valid);
    lastRaycastHit = RaycastDebugInfo{};
}

} // namespace
