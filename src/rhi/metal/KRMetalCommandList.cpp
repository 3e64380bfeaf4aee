#include "rhi/metal/KRMetalCommandList.h"

#include <cstdlib>

#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalRenderTarget.h"

bool KRMetalCommandList::profiling()
{
    static const bool on = std::getenv("KR_RHI_PROFILE") != nullptr;
    return on;
}

void KRMetalCommandList::beginPass(const KRRhiPassDesc& pass)
{
    endEncoder();
    m_bound.target = pass.target;
    m_target = static_cast<const KRMetalRenderTarget*>(pass.target);
}

KRMtlBlitCommandEncoder& KRMetalCommandList::blitEncoder()
{
    if (!m_blit) {
        m_blit = m_device.commandBuffer().blitCommandEncoder();
        m_blit->setLabel("Copies");
    }
    return *m_blit;
}

void KRMetalCommandList::endEncoder()
{
    if (m_blit) {
        m_blit->endEncoding();
        m_blit.reset();
    }
}

void KRMetalCommandList::forgetTarget(const KRMetalRenderTarget* target)
{
    if (target != m_target)
        return;
    endEncoder();
    m_target = nullptr;
    m_bound.target = nullptr;
}
