// The ImGui renderer drives the Metal device: a hand-built frame's draws, scissors and font texture.
#include <gmock/gmock.h>

#include <imgui.h>

#include "MetalFixture.h"
#include "rhi/KRRhiImGuiRenderer.h"

namespace krtest {
namespace {

class MetalImGui : public MetalFixture {
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;
        ImGui::GetIO().DisplaySize = ImVec2(150, 300);
        const auto key = KRRhiShaderArtefacts::keyFor("shaders/imgui/imgui.vs", "shaders/imgui/imgui.fs", "", "", "");
        const nlohmann::json projection = {{"name", "uProjection"}, {"type", "mat4"}, {"offset", 0}, {"size", 64},
                                           {"rows", 4},           {"columns", 4},    {"matrixStride", 16}};
        const nlohmann::json variant = {
            {"defines", nlohmann::json::array()},
            {"globals", {{"binding", 0}, {"size", 64}, {"members", {projection}}}},
            {"metal",
             {{"vs", {{"entry", "imgui_vs"}, {"buffers", {{"KRGlobals", 16}}}}},
              {"fs", {{"entry", "imgui_fs"}, {"textures", {{"uTexture", 0}}}}}}},
            {"samplers", {{{"name", "uTexture"}}}},
            {"inputs", {{{"location", 0}, {"type", "vec2"}}, {{"location", 1}, {"type", "vec2"}}, {{"location", 2}, {"type", "vec4"}}}},
        };
        injectPrograms({{{"vs", key.vs}, {"fs", key.fs}, {"variants", {variant}}}}, {"imgui_vs", "imgui_fs"});
        ASSERT_NE(create(), nullptr);
    }

    void TearDown() override
    {
        MetalFixture::TearDown();
        ImGui::DestroyContext(context);
    }

    ImGuiContext* context = nullptr;
};

TEST_F(MetalImGui, AHandBuiltFrameDrawsItsCommandsUnderTheirScissorsWithTheFontTexture)
{
    KRRhiTextureDesc colourDesc;
    colourDesc.width = 300;
    colourDesc.height = 600;
    colourDesc.usage = KRRhiUsageColor;
    auto colour = device->createTexture(colourDesc, "Overlay");
    KRRhiRenderTargetDesc targetDesc;
    targetDesc.colorCount = 1;
    targetDesc.color[0].texture = colour.get();
    auto target = device->createRenderTarget(targetDesc, "Overlay");
    {
        KRRhiImGuiRenderer renderer(*device);
        ImDrawData data;
        data.Valid = true;
        data.DisplaySize = ImVec2(150, 300);
        data.FramebufferScale = ImVec2(2, 2);
        ImDrawList first(ImGui::GetDrawListSharedData());
        ImDrawList second(ImGui::GetDrawListSharedData());
        const struct {
            ImDrawList* list;
            ImVec4 clip;
            unsigned count;
            unsigned indexOffset;
        } commands[] = {
            {&first, ImVec4(10, 20, 110, 70), 6, 0}, {&first, ImVec4(-50, 0, -10, 100), 3, 6}, {&second, ImVec4(0, 0, 150, 300), 3, 0}};
        for (const auto& c : commands) {
            ImDrawCmd command;
            command.ClipRect = c.clip;
            command.ElemCount = c.count;
            command.IdxOffset = c.indexOffset;
            command.TextureId = ImGui::GetIO().Fonts->TexID;
            c.list->CmdBuffer.push_back(command);
        }
        first.VtxBuffer.resize(4);
        first.IdxBuffer.resize(9);
        second.VtxBuffer.resize(3);
        second.IdxBuffer.resize(3);
        ImDrawList* lists[] = {&first, &second};
        data.CmdLists = lists;
        data.CmdListsCount = 2;
        data.TotalVtxCount = 7;
        data.TotalIdxCount = 12;

        KRRhiPassDesc pass;
        pass.target = target.get();
        device->cmd().beginPass(pass);
        testing::internal::CaptureStdout();
        renderer.render(&data);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(log, "");
        device->cmd().endPass();
        metal()->flush();
    }
    std::vector<std::string> draws;
    bool fontBound = false;
    for (const MetalCommandBufferRecord& buffer : standIn->commits()) {
        for (const MetalEncoderRecord& encoder : buffer.encoders) {
            for (const MetalCommand& command : encoder.commands) {
                if (command.name == "setScissorRect" || command.name == "drawIndexedPrimitives")
                    draws.push_back(command.name + " " + command.arguments);
                fontBound = fontBound || (command.name == "setFragmentTexture" && command.arguments == "ImGui font atlas at 0");
            }
        }
    }
    const std::string indexType = sizeof(ImDrawIdx) == 4 ? " u32 " : " u16 ";
    const std::size_t indexBytes = sizeof(ImDrawIdx);
    ASSERT_EQ(draws.size(), 5u) << ::testing::PrintToString(draws);
    EXPECT_EQ(draws[0], "setScissorRect 20 460 200 100");
    EXPECT_THAT(draws[1], ::testing::MatchesRegex("drawIndexedPrimitives 3 6" + indexType + "Upload ring\\+[0-9]+ base 0"));
    EXPECT_EQ(draws[2], "setScissorRect 0 0 300 600") << "the rectangle left of the display is skipped";
    EXPECT_THAT(draws[3], ::testing::MatchesRegex("drawIndexedPrimitives 3 3" + indexType + "Upload ring\\+[0-9]+ base 4"));
    EXPECT_EQ(draws[4], "setScissorRect 0 0 300 600") << "cleared at the end";
    const auto offsetOf = [](const std::string& line) { return std::stoull(line.substr(line.find('+') + 1)); };
    EXPECT_EQ(offsetOf(draws[3]) - offsetOf(draws[1]), 9 * indexBytes) << "the second list's indices follow the first's";
    EXPECT_TRUE(fontBound);
    const auto font = standIn->texture("ImGui font atlas");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->width(), static_cast<int>(ImGui::GetIO().Fonts->TexWidth));
}

} // namespace
} // namespace krtest
