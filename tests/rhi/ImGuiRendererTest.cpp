// The ImGui renderer drives any device: its commands on a recording device, and real pixels on OpenGL.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "GLTestContext.h"
#include "rhi/KRRhiImGuiRenderer.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "support/RecordingDevice.h"

namespace {

// An ImGui context for one test.
class ImGuiContextScope {
public:
    ImGuiContextScope(float width, float height)
    {
        context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().DisplaySize = ImVec2(width, height);
    }
    ~ImGuiContextScope() { ImGui::DestroyContext(context); }
    ImGuiContext* context;
};

// Draw lists made by hand: each with its vertex count and commands (clip rectangle, element count).
struct HandMadeFrame {
    explicit HandMadeFrame(ImVec2 displaySize, ImVec2 scale = ImVec2(1, 1))
    {
        data.Valid = true;
        data.DisplayPos = ImVec2(0, 0);
        data.DisplaySize = displaySize;
        data.FramebufferScale = scale;
    }
    void addList(int vertices, std::vector<std::pair<ImVec4, unsigned>> commands, unsigned vertexOffset = 0)
    {
        auto list = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
        list->VtxBuffer.resize(vertices);
        unsigned indexOffset = 0;
        for (const auto& [clip, count] : commands) {
            ImDrawCmd command;
            command.ClipRect = clip;
            command.ElemCount = count;
            command.IdxOffset = indexOffset;
            command.VtxOffset = vertexOffset;
            list->CmdBuffer.push_back(command);
            indexOffset += count;
        }
        list->IdxBuffer.resize(static_cast<int>(indexOffset));
        data.TotalVtxCount += vertices;
        data.TotalIdxCount += static_cast<int>(indexOffset);
        lists.push_back(std::move(list));
        pointers.push_back(lists.back().get());
        data.CmdLists = pointers.data();
        data.CmdListsCount = static_cast<int>(pointers.size());
    }
    ImDrawData data;
    std::vector<std::unique_ptr<ImDrawList>> lists;
    std::vector<ImDrawList*> pointers;
};

TEST(ImGuiRenderer, ClipRectanglesBecomeBottomLeftScissorsInFramebufferPixels)
{
    ImGuiContextScope imgui(150, 300);
    krtest::RecordingDevice device;
    KRRhiImGuiRenderer renderer(device);
    HandMadeFrame frame(ImVec2(150, 300), ImVec2(2, 2));
    frame.addList(4, {{ImVec4(10, 20, 110, 70), 6}, {ImVec4(-50, 0, -10, 100), 3}, {ImVec4(-10, -10, 500, 500), 3}});
    renderer.render(&frame.data);
    ASSERT_EQ(device.scissors.size(), 2u) << "the rectangle left of the display is skipped";
    EXPECT_EQ(device.scissors[0], (std::array<int, 4>{20, 460, 200, 100}));
    EXPECT_EQ(device.scissors[1], (std::array<int, 4>{0, 0, 300, 600})) << "clipped to the framebuffer";
    EXPECT_EQ(device.scissorClears, 1);
}

TEST(ImGuiRenderer, LaterListsDrawFromTheirPlaceInTheSharedBuffers)
{
    ImGuiContextScope imgui(100, 100);
    krtest::RecordingDevice device;
    KRRhiImGuiRenderer renderer(device);
    HandMadeFrame frame(ImVec2(100, 100));
    frame.addList(100, {{ImVec4(0, 0, 100, 100), 6}});
    frame.addList(50, {{ImVec4(0, 0, 100, 100), 9}}, 7);
    renderer.render(&frame.data);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].baseVertex, 107);
    EXPECT_EQ(device.draws[1].first, 6);
    EXPECT_EQ(device.draws[1].indexCount, 9);
}

TEST(ImGuiRenderer, AFrameWithoutVerticesDrawsNothing)
{
    ImGuiContextScope imgui(100, 100);
    krtest::RecordingDevice device;
    KRRhiImGuiRenderer renderer(device);
    HandMadeFrame frame(ImVec2(100, 100));
    frame.addList(0, {});
    renderer.render(&frame.data);
    renderer.render(nullptr);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(device.scissorClears, 0);
    EXPECT_EQ(device.pipelineBinds, 0);
}

TEST(ImGuiRenderer, AnUnbalancedBeginDisabledIsRepairedOnTheNextFrame)
{
    ImGuiContextScope imgui(100, 100);
    krtest::RecordingDevice device;
    KRRhiImGuiRenderer renderer(device);
    imgui.context->DisabledStackSize = 1; // as BeginDisabled left it, without its EndDisabled
    ImGui::GetStyle().Alpha = 0.0f;
    testing::internal::CaptureStdout();
    renderer.newFrame();
    renderer.newFrame();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("[ImGui] Repaired an unbalanced BeginDisabled/EndDisabled: stack 1, style alpha ", 0), 0u) << out;
    EXPECT_EQ(out.find("[ImGui]", 1), std::string::npos) << "repaired once";
    EXPECT_EQ(imgui.context->DisabledStackSize, 0);
    EXPECT_EQ(ImGui::GetStyle().Alpha, 1.0f);
}

TEST(ImGuiRenderer, TheFrameHookRunsAfterThePlatformWithGamepadNavigationHeldOff)
{
    ImGuiContextScope imgui(100, 100);
    std::vector<std::string> order;
    krtest::RecordingDevice device;
    KRRhiImGuiRenderer renderer(device);
    ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    renderer.setPlatformLayer({[&] {
                                   order.push_back((ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad) ? "platform+nav"
                                                                                                                     : "platform");
                               },
                               [&] { order.push_back("shutdown"); }});
    renderer.frameHook = [&] { order.push_back("hook"); };
    renderer.newFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"platform", "hook"}));
    EXPECT_TRUE(ImGui::GetIO().ConfigFlags & ImGuiConfigFlags_NavEnableGamepad);
}

// Draws one ImGui frame with a filled red rectangle through the device.
void drawRedRectangleFrame(KRRhiDevice& device, KRRhiImGui& renderer)
{
    ImGui::NewFrame();
    ImGui::GetBackgroundDrawList()->AddRectFilled(ImVec2(8, 8), ImVec2(24, 40), IM_COL32(255, 0, 0, 255));
    ImGui::Render();
    KRRhiPassDesc pass;
    pass.color[0].load = KRRhiLoadClear;
    pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
    device.cmd().beginPass(pass);
    renderer.render(ImGui::GetDrawData());
    device.cmd().endPass();
}

TEST(ImGuiRenderer, AFrameRendersOnTheNullDevice)
{
    ImGuiContextScope imgui(64, 64);
    KRRhiNullDevice device({});
    auto renderer = device.createImGui();
    EXPECT_STREQ(ImGui::GetIO().BackendRendererName, "KRRhiImGuiRenderer");
    EXPECT_TRUE(ImGui::GetIO().BackendFlags & ImGuiBackendFlags_RendererHasVtxOffset);
    drawRedRectangleFrame(device, *renderer);
    EXPECT_GT(ImGui::GetDrawData()->TotalVtxCount, 0);
}

TEST(ImGuiRenderer, AFrameRendersExactPixelsOnOpenGL)
{
    KR_OPEN_GL(gl, 64, 64);
    ImGuiContextScope imgui(64, 64);
    auto renderer = gl->device().createImGui();
    drawRedRectangleFrame(gl->device(), *renderer);
    const auto frame = gl->readWindow();
    int red = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            red += krtest::pixelAt(frame, 64, x, y) == std::array<std::uint8_t, 4>{255, 0, 0, 255};
    EXPECT_EQ(red, 16 * 32);
    EXPECT_EQ(krtest::pixelAt(frame, 64, 8, 64 - 40), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << "bottom-left corner";
    EXPECT_EQ(krtest::pixelAt(frame, 64, 23, 64 - 9), (std::array<std::uint8_t, 4>{255, 0, 0, 255})) << "top-right corner";
    EXPECT_EQ(krtest::pixelAt(frame, 64, 24, 64 - 9), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
}

} // namespace
