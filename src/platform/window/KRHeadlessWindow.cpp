#include "platform/window/KRHeadlessWindow.h"

#include <imgui.h>

#include "platform/KRClock.h"
#include "platform/KRGamepad.h"
#include "platform/KRTerminationHandlers.h"

namespace {

constexpr float kFirstFrameStep = 1.0f / 60.0f;

} // namespace

bool KRHeadlessWindow::open(const OpenDesc&)
{
    m_open = true;
    m_captured = false;
    return true;
}

void KRHeadlessWindow::close()
{
    m_open = false;
    m_captured = false;
}

const KRInputFrame& KRHeadlessWindow::pump()
{
    m_frame = KRInputFrame{};
    KRGamepad::Poll(m_frame.pad);
    return m_frame;
}

bool KRHeadlessWindow::closeRequested() const { return m_closeRequested || krTerminationRequested(); }

KRRhiSurface KRHeadlessWindow::surface() const
{
    KRRhiSurface surface;
    const Size size = framebufferSize();
    surface.width = size.width;
    surface.height = size.height;
    return surface;
}

bool KRHeadlessWindow::imguiInit()
{
    ImGuiIO& io = ImGui::GetIO();
    io.BackendPlatformName = "tarvok_headless";
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    m_lastImguiFrame = -1.0;
    return true;
}

void KRHeadlessWindow::imguiNewFrame()
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(kWidth), static_cast<float>(kHeight));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    const double now = krClockSeconds();
    const double step = now - m_lastImguiFrame;
    io.DeltaTime = m_lastImguiFrame >= 0.0 && step > 0.0 ? static_cast<float>(step) : kFirstFrameStep;
    m_lastImguiFrame = now;
}

void KRHeadlessWindow::imguiShutdown()
{
    ImGui::GetIO().BackendPlatformName = nullptr;
    m_lastImguiFrame = -1.0;
}
