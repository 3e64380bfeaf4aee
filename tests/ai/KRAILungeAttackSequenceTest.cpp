// The lunge sequence on a body without a map (16-unit tiles): the ranges it may start at (0.4 and
// 3.6 tiles refused, 0.5 and 3.5 taken), its four phases each within 0.2 s and 1.5 s, a pivot
// that ends on the turn, panic that interrupts only a running lunge, and its debug window.
#include "ai/KRAILungeAttackSequence.h"

#include "network/KRRemotePlayerController.h"

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <memory>

namespace lungetest {

constexpr float kTile = 16.0f;

struct Lunge {
    Lunge() : body(std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "IDLE", "dino.car"))
    {
        body->setPosition({100.0f, 0.0f, 100.0f});
        testing::internal::CaptureStdout();
        sequence = std::make_unique<KRAILungeAttackSequence>(body, nullptr);
        sequence->InitializeSequences("LUNGE", "RUN", "");
        testing::internal::GetCapturedStdout();
    }
    glm::vec3 ahead(float tiles) const { return body->getPosition() + glm::vec3(0.0f, 0.0f, tiles * kTile); }

    std::shared_ptr<KRRemotePlayerController> body;
    std::unique_ptr<KRAILungeAttackSequence> sequence;
};

TEST(LungeAttackSequence, StartsOnlyWithinItsRange)
{
    Lunge lunge;
    struct Case {
        float tiles;
        bool starts;
    };
    for (const Case c : {Case{0.4f, false}, Case{0.5f, true}, Case{2.0f, true}, Case{3.5f, true}, Case{3.6f, false}}) {
        EXPECT_EQ(lunge.sequence->CanStartSequence(lunge.body->getPosition(), lunge.ahead(c.tiles), {0, 0, 1}, 0.0),
                  c.starts)
            << c.tiles;
    }
    lunge.sequence->requireFacing = true;
    EXPECT_FALSE(lunge.sequence->CanStartSequence(lunge.body->getPosition(), lunge.ahead(2.0f), {1, 0, 0}, 0.0));
    EXPECT_TRUE(lunge.sequence->CanStartSequence(lunge.body->getPosition(), lunge.ahead(2.0f), {0, 0, 1}, 0.0));
}

TEST(LungeAttackSequence, PhasesFallBackToTheRunClip)
{
    Lunge lunge;
    const auto& phases = lunge.sequence->getPhases();
    ASSERT_EQ(phases.size(), 4u);
    const char* clips[] = {"LUNGE", "RUN", "RUN", "RUN"};
    const char* triggers[] = {"time", "time", "turn_complete", "time"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(phases[i].animation, clips[i]);
        EXPECT_EQ(phases[i].exitTrigger, triggers[i]);
    }
    EXPECT_EQ(lunge.sequence->GetSequenceName(), "Lunge-Overshoot-Pivot");
}

TEST(LungeAttackSequence, EveryPhaseLastsBetweenAFifthAndOneAndAHalfSeconds)
{
    Lunge lunge;
    const glm::vec3 target = lunge.ahead(2.0f);
    testing::internal::CaptureStdout();
    lunge.sequence->StartSequence(target, 0.0);
    EXPECT_EQ(lunge.sequence->getOvershootPoint(), target + glm::vec3(0.0f, 0.0f, kTile / 2.0f));
    std::vector<double> starts{0.0};
    const double dt = 1.0 / 60.0;
    double now = 0.0;
    int phase = 0;
    bool running = true;
    while (running && now < 10.0) {
        now += dt;
        lunge.body->updateSmoothTurning(dt);
        running = lunge.sequence->UpdateSequence(target, now, dt);
        if (!running || lunge.sequence->GetCurrentPhase() != phase) {
            starts.push_back(now);
            phase = lunge.sequence->GetCurrentPhase();
        }
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(running);
    ASSERT_EQ(starts.size(), 5u);
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GE(starts[i] - starts[i - 1], 0.2 - 1e-9) << "phase " << i - 1;
        EXPECT_LE(starts[i] - starts[i - 1], 1.5 + 2 * dt) << "phase " << i - 1;
    }
    EXPECT_NE(log.find("[LungeSequence] FINISHED - all phases complete"), std::string::npos);
    // The pivot ends on the turn (at least 0.5 s), not by its timeout.
    EXPECT_GT(starts[3] - starts[2], 0.5);
    EXPECT_EQ(log.find("Phase 2 TIMEOUT"), std::string::npos);
    EXPECT_LT(lunge.body->getCurrentLookDirection().z, -0.9f);   // turned to run back
    EXPECT_FALSE(lunge.sequence->IsActive());
    EXPECT_EQ(lunge.sequence->GetPhaseName(), "NONE");
}

TEST(LungeAttackSequence, PanicInterruptsOnlyARunningLunge)
{
    Lunge lunge;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(lunge.sequence->CheckInterrupt(true, false));
    EXPECT_FALSE(lunge.sequence->IsActive());
    EXPECT_EQ(lunge.sequence->GetCurrentPhase(), 0);
    EXPECT_FALSE(lunge.sequence->UpdateSequence({}, 0.1, 0.1));
    lunge.sequence->StartSequence(lunge.ahead(2.0f), 0.0);
    EXPECT_EQ(lunge.sequence->GetCurrentAnimation(), "LUNGE");
    EXPECT_FALSE(lunge.sequence->CheckInterrupt(false, true));
    EXPECT_TRUE(lunge.sequence->CheckInterrupt(true, false));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(lunge.sequence->IsActive());
    EXPECT_EQ(lunge.body->targetSpeed, 0.0f);
    EXPECT_FALSE(lunge.body->movementTarget().has_value());
    EXPECT_NE(log.find("[LungeSequence] ERROR: UpdateSequence called but m_isActive=false!"), std::string::npos);
    EXPECT_NE(log.find("[LungeSequence] INTERRUPTED by panic!\n[LungeSequence] ABORTED at phase 0"), std::string::npos);
    EXPECT_EQ(lunge.sequence->GetCurrentExitTrigger(), "");
}

TEST(LungeAttackSequence, DebugWindowShowsTheRunningPhase)
{
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Lunge lunge;
    testing::internal::CaptureStdout();
    lunge.sequence->StartSequence(lunge.ahead(2.0f), 0.0);
    testing::internal::GetCapturedStdout();
    ImGui::NewFrame();
    lunge.sequence->RenderDebugWindow("Lunge", lunge.body->getPosition(), lunge.ahead(2.0f), 0.1);
    ImGui::Render();
    const ImGuiWindow* window = ImGui::FindWindowByName("Lunge");
    ASSERT_NE(window, nullptr);
    EXPECT_GT(window->DrawList->VtxBuffer.Size, 0);
    ImGui::DestroyContext(context);
}

} // namespace lungetest
