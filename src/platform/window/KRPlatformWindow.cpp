#include "platform/window/KRPlatformWindow.h"

#include "platform/window/KRGlfwWindow.h"
#include "platform/window/KRHeadlessWindow.h"

std::unique_ptr<KRPlatformWindow> KRPlatformWindow::create(bool headless)
{
    if (headless)
        return std::make_unique<KRHeadlessWindow>();
    return KRGlfwWindow::create();
}
