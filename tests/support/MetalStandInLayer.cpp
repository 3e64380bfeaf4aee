#include "support/MetalStandInLayer.h"

#include "support/MetalStandInResources.h"

namespace krtest {

void StandInLayer::setDevice(const std::shared_ptr<KRMtlDevice>& device)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.deviceSet = device != nullptr;
}

void StandInLayer::setPixelFormat(KRMtlPixelFormat format)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.pixelFormat = format;
}

KRMtlPixelFormat StandInLayer::pixelFormat() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->layer.pixelFormat;
}

void StandInLayer::setFramebufferOnly(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.framebufferOnly = on;
}

void StandInLayer::setColourSpace(const std::string& name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.colourSpace = name;
}

void StandInLayer::setOpaque(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.opaque = on;
}

bool StandInLayer::preferHighDynamicRange()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.knowsPreferredDynamicRange)
        return false;
    m_state->layer.edr = "preferredDynamicRange";
    return true;
}

bool StandInLayer::wantExtendedDynamicRangeContent()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->steering.knowsExtendedDynamicRangeContent)
        return false;
    m_state->layer.edr = "wantsExtendedDynamicRangeContent";
    return true;
}

void StandInLayer::setDrawableSize(int width, int height)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.drawableWidth = width;
    m_state->layer.drawableHeight = height;
}

void StandInLayer::setMaximumDrawableCount(int count)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.maximumDrawableCount = count;
}

void StandInLayer::setDisplaySyncEnabled(bool on)
{
    std::lock_guard lock(m_state->mutex);
    m_state->layer.displaySync = on;
}

std::shared_ptr<KRMtlDrawable> StandInLayer::nextDrawable()
{
    std::lock_guard lock(m_state->mutex);
    if (m_state->steering.refuseDrawables)
        return nullptr;
    ++m_state->layer.drawablesGiven;
    KRMtlTextureDescriptor descriptor;
    descriptor.pixelFormat = m_state->layer.pixelFormat;
    descriptor.width = m_state->layer.drawableWidth;
    descriptor.height = m_state->layer.drawableHeight;
    descriptor.usage = KRMtlUsageRenderTarget;
    auto texture = std::make_shared<StandInTexture>(descriptor);
    texture->label = "Drawable " + std::to_string(m_state->layer.drawablesGiven);
    return std::make_shared<StandInDrawable>(texture);
}

} // namespace krtest
