#include "ai/KRAIDebugWindow.h"

#include "ai/KRThreadPool.h"

#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <regex>

// A headless ImGui context (no renderer) in which the windows are drawn frame by frame.
class DebugWindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        KRAIDebugWindow::cleanup();
        m_context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1600, 1000);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override
    {
        KRAIDebugWindow::cleanup();
        ImGui::DestroyContext(m_context);
    }

    static void frame()
    {
        ImGui::NewFrame();
        KRAIDebugWindow::renderAllWindows();
        ImGui::Render();
    }
    // Presses a button of a window drawn in the last frame, then draws the frame that sees it.
    static void press(const std::string& window, ImGuiID (*idOf)(ImGuiWindow*))
    {
        ImGuiWindow* drawn = ImGui::FindWindowByName(window.c_str());
        ASSERT_TRUE(drawn && drawn->Active) << window;
        ImGui::ActivateItem(idOf(drawn));
        frame();
        frame();
    }
    static ImGuiID closeButton(ImGuiWindow* window) { return window->GetID("#CLOSE"); }
    static ImGuiID clearButton(ImGuiWindow* window) { return window->GetID("Clear"); }

    ImGuiContext* m_context = nullptr;
};

namespace {

bool sameColour(const ImVec4& a, const ImVec4& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

} // namespace

TEST_F(DebugWindowFixture, TheTwoHundredFirstMessageDropsTheFirst)
{
    const auto window = KRAIDebugWindow::getOrCreateInstance("Rex_ClassicAI");
    for (int i = 1; i <= 201; ++i) window->addMessage("message " + std::to_string(i));
    const std::deque<AIDebugMessage> messages = window->messages();
    ASSERT_EQ(messages.size(), 200u);
    EXPECT_EQ(messages.front().text, "message 2");
    EXPECT_EQ(messages.back().text, "message 201");
    EXPECT_TRUE(std::regex_match(KRAIDebugWindow::timeStamp(messages.back().time),
                                 std::regex(R"(\d\d:\d\d:\d\d\.\d\d\d)")));
}

TEST_F(DebugWindowFixture, WindowsOpenAtGrowingOffsets)
{
    for (int round = 0; round < 2; ++round) {
        const auto a = KRAIDebugWindow::getOrCreateInstance("A");
        const auto b = KRAIDebugWindow::getOrCreateInstance("B");
        const auto c = KRAIDebugWindow::getOrCreateInstance("C");
        EXPECT_EQ(KRAIDebugWindow::getOrCreateInstance("B"), b);
        EXPECT_EQ(a->windowOffset(), 0);
        EXPECT_EQ(b->windowOffset(), 25);
        EXPECT_EQ(c->windowOffset(), 50);
        frame();
        const ImGuiWindow* drawn = ImGui::FindWindowByName("AI Debug: C");
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->Pos.x, 350.0f);
        EXPECT_EQ(drawn->Pos.y, 150.0f);
        EXPECT_EQ(drawn->Size.x, 900.0f);
        KRAIDebugWindow::cleanup();
        EXPECT_EQ(KRAIDebugWindow::instanceCount(), 0u);
    }
}

TEST_F(DebugWindowFixture, ClearEmptiesTheLogButNotTheState)
{
    const auto window = KRAIDebugWindow::getOrCreateInstance("Rex");
    PathfindingState state;
    state.mode = "FRUSTRATED_ESCAPE";
    state.health = 20.0f;
    window->updatePathfindingState(state);
    window->addMessage("RANDOM_WALK");
    frame();
    press("AI Debug: Rex", clearButton);
    EXPECT_TRUE(window->messages().empty());
    EXPECT_EQ(window->state().mode, "FRUSTRATED_ESCAPE");
    EXPECT_TRUE(window->isOpen());
}

// Closing a window drops it; the creatures that opened it keep writing through their links,
// which write nothing into it, from the AI workers too.
TEST_F(DebugWindowFixture, NothingIsWrittenIntoAClosedWindow)
{
    const auto window = KRAIDebugWindow::getOrCreateInstance("Rex_ClassicAI");
    std::vector<KRAIDebugWindow::Link> creatures(300, KRAIDebugWindow::Link(window));
    frame();
    getAIThreadPool().parallelFor(creatures.size(), [&](std::size_t i) { creatures[i].addMessage("tick"); });
    EXPECT_EQ(window->messages().size(), 200u);
    press("AI Debug: Rex_ClassicAI", closeButton);
    EXPECT_FALSE(window->isOpen());
    EXPECT_EQ(KRAIDebugWindow::instanceCount(), 0u);
    window->clearMessages();
    getAIThreadPool().parallelFor(creatures.size(), [&](std::size_t i) {
        PathfindingState state;
        state.mode = "RANDOM_WALK";
        creatures[i].addMessage("after close");
        creatures[i].updatePathfindingState(state);
        EXPECT_FALSE(creatures[i].attached());
    });
    EXPECT_TRUE(window->messages().empty());
    EXPECT_EQ(window->state().mode, "NORMAL");
    // A window made again under the name is a new one; the old links stay detached.
    const auto reopened = KRAIDebugWindow::getOrCreateInstance("Rex_ClassicAI");
    creatures[0].addMessage("late");
    EXPECT_TRUE(reopened->messages().empty());
    EXPECT_FALSE(KRAIDebugWindow::Link().attached());
}

TEST(KRAIDebugWindowColours, ValuesShowInTheirColours)
{
    const ImVec4 red(1, 0, 0, 1), green(0, 1, 0, 1), yellow(1, 1, 0, 1), orange(1, 0.5f, 0, 1), grey(0.5f, 0.5f, 0.5f, 1);
    struct Case {
        const char* what;
        ImVec4 shown, expected;
    };
    const Case cases[] = {
        {"mode NORMAL", KRAIDebugWindow::modeColour("NORMAL"), green},
        {"mode FRUSTRATED_ESCAPE", KRAIDebugWindow::modeColour("FRUSTRATED_ESCAPE"), yellow},
        {"mode FRUSTRATED_ATTACK", KRAIDebugWindow::modeColour("FRUSTRATED_ATTACK"), orange},
        {"mode RANDOM_WALK_ATTACK", KRAIDebugWindow::modeColour("RANDOM_WALK_ATTACK"), ImVec4(1, 0, 1, 1)},
        {"mode RANDOM_WALK", KRAIDebugWindow::modeColour("RANDOM_WALK"), ImVec4(0.5f, 0.5f, 1, 1)},
        {"mode unknown", KRAIDebugWindow::modeColour("WANDERING"), red},
        {"stuck 0", KRAIDebugWindow::physicsStuckColour(0), green},
        {"stuck 2", KRAIDebugWindow::physicsStuckColour(2), yellow},
        {"stuck 3", KRAIDebugWindow::physicsStuckColour(3), red},
        {"blockage None", KRAIDebugWindow::blockageColour("None"), green},
        {"blockage Boundary", KRAIDebugWindow::blockageColour("Boundary"), red},
        {"blockage PhysicsBlock", KRAIDebugWindow::blockageColour("PhysicsBlock"), orange},
        {"blockage other", KRAIDebugWindow::blockageColour("Tree"), yellow},
        {"friction 1.19", KRAIDebugWindow::frictionColour(1.19f), green},
        {"friction 1.2", KRAIDebugWindow::frictionColour(1.2f), yellow},
        {"friction 1.6", KRAIDebugWindow::frictionColour(1.6f), orange},
        {"bend 1.5", KRAIDebugWindow::bodyBendColour(1.5f), ImVec4(0, 1, 1, 1)},
        {"bend 1", KRAIDebugWindow::bodyBendColour(1.0f), grey},
        {"attack LUNGING", KRAIDebugWindow::attackStateColour("LUNGING"), red},
        {"attack PIVOTING", KRAIDebugWindow::attackStateColour("PIVOTING"), orange},
        {"attack APPROACHING", KRAIDebugWindow::attackStateColour("APPROACHING"), yellow},
        {"attack NONE", KRAIDebugWindow::attackStateColour("NONE"), grey},
        {"health 20/100", KRAIDebugWindow::healthColour(20, 100), ImVec4(1, 0.2f, 0.2f, 1)},
        {"health 40/100", KRAIDebugWindow::healthColour(40, 100), ImVec4(1, 0.8f, 0.2f, 1)},
        {"health 60/100", KRAIDebugWindow::healthColour(60, 100), ImVec4(0.2f, 1, 0.2f, 1)},
        {"health 5/0", KRAIDebugWindow::healthColour(5, 0), ImVec4(1, 0.2f, 0.2f, 1)},
    };
    for (const Case& c : cases) EXPECT_TRUE(sameColour(c.shown, c.expected)) << c.what;
}
