// The debug overlay's frame drawn through the ImGui renderer on OpenGL: the foreground drawings
// show at their projected places in their colours, and the windows' lines in theirs.
#include "GLTestContext.h"
#include "platform/shell/KRDebugUIRenderer.h"

#include <gtest/gtest.h>

#include <imgui.h>

TEST(DebugOverlayRender, TrophySlotsShowAtTheirProjectedPlacesOnOpenGL)
{
    constexpr int kSide = 256;
    KR_OPEN_GL(gl, kSide, kSide);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(kSide, kSide);
    ImGui::GetIO().IniFilename = nullptr;
    {
        auto imgui = gl->device().createImGui();
        // The slot at the centre of the screen, its stand a quarter of the width to the right.
        const std::vector<TrophySlotDebug> slots{{glm::vec3(0), glm::vec3(0.5f, 0, 0), glm::vec3(0, 1, 0), 1, "Stag"}};
        KRDebugUIRenderer renderer;
        DebugUIContext debug;
        debug.trophySlots = &slots;
        debug.targetFps = 60;
        debug.fps = 60;
        for (int frame = 0; frame < 2; ++frame) {
            ImGui::NewFrame();
            renderer.render(debug);
            ImGui::Render();
            KRRhiPassDesc pass;
            pass.color[0].load = KRRhiLoadClear;
            pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
            gl->device().cmd().beginPass(pass);
            imgui->render(ImGui::GetDrawData());
            gl->device().cmd().endPass();
        }
        const auto pixels = gl->readWindow();
        // Rows read bottom up: the screen's row y is the image's row side - 1 - y.
        const auto at = [&](int x, int y) { return krtest::pixelAt(pixels, kSide, x, kSide - 1 - y); };
        EXPECT_EQ(at(kSide / 2 - 4, kSide / 2), (std::array<std::uint8_t, 4>{0, 255, 255, 255}));   // the slot, cyan
        EXPECT_EQ(at(kSide * 3 / 4 + 4, kSide / 2 + 4), (std::array<std::uint8_t, 4>{255, 255, 0, 255}));   // the stand, yellow
        EXPECT_EQ(at(kSide / 2, kSide - 20), (std::array<std::uint8_t, 4>{0, 0, 0, 255}));
    }
    ImGui::DestroyContext(context);
}

namespace {

// How many pixels of the window show exactly that colour.
int pixelsOf(const std::vector<std::uint8_t>& pixels, std::array<std::uint8_t, 4> colour)
{
    int count = 0;
    for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
        count += pixels[i] == colour[0] && pixels[i + 1] == colour[1] && pixels[i + 2] == colour[2];
    }
    return count;
}

} // namespace

TEST(DebugOverlayRender, TheFrameRateLineTakesItsColourOnOpenGL)
{
    constexpr int kSide = 256;
    KR_OPEN_GL(gl, kSide, kSide);
    ImGuiContext* context = ImGui::CreateContext();
    ImGui::GetIO().DisplaySize = ImVec2(kSide, kSide);
    ImGui::GetIO().IniFilename = nullptr;
    {
        auto imgui = gl->device().createImGui();
        struct Case {
            int fps;
            std::array<std::uint8_t, 4> colour;
        };
        const std::array<std::uint8_t, 4> green{0, 255, 0, 255}, yellow{255, 255, 0, 255}, red{255, 0, 0, 255};
        const Case cases[] = {{48, green}, {47, yellow}, {36, yellow}, {35, red}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.fps);
            KRDebugUIRenderer renderer;
            DebugUIContext debug;
            debug.targetFps = 60;
            debug.fps = c.fps;
            debug.now = 1.0;
            for (int frame = 0; frame < 2; ++frame) {
                ImGui::NewFrame();
                renderer.render(debug);
                ImGui::Render();
                KRRhiPassDesc pass;
                pass.color[0].load = KRRhiLoadClear;
                pass.color[0].clear = {0.0f, 0.0f, 0.0f, 1.0f};
                gl->device().cmd().beginPass(pass);
                imgui->render(ImGui::GetDrawData());
                gl->device().cmd().endPass();
            }
            const auto pixels = gl->readWindow();
            for (const auto& colour : {green, yellow, red}) {
                EXPECT_EQ(pixelsOf(pixels, colour) > 0, colour == c.colour)
                    << int(colour[0]) << "," << int(colour[1]) << "," << int(colour[2]);
            }
        }
    }
    ImGui::DestroyContext(context);
}
