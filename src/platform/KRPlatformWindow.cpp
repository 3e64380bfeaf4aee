#include "platform/KRPlatformWindow.h"

#include "platform/KRGlfwWindow.h"
#include "platform/KRHeadlessWindow.h"

std::unique_ptr<KRPlatformWindow> KRPlatformWindow::create(bool headless)
{
    if (headless)
        return std::make_unique<KRHeadlessWindow>();
    return KRGlfwWindow::create();
}
