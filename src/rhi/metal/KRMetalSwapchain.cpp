#include "rhi/metal/KRMetalSwapchain.h"

#include "rhi/metal/KRMetalDevice.h"

void KRMetalSwapchain::present(float)
{
    m_device.endFrame(nullptr);
}
