// A render device (a null one unless the test hands its own) that every model (and its far sprite) builds its buffers and programs on while the scope lives;
// the program and animation caches are emptied when it ends, and the devices in use before it come back (a test's
// scope inside a program-wide one leaves the program-wide device in place).
#pragma once
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"

namespace krtest {

class ModelDeviceScope {
public:
    ModelDeviceScope() : ModelDeviceScope(m_device) {}
    // Models build and draw on the given device instead (a recording one, say), and so do their textures.
    explicit ModelDeviceScope(KRRhiDevice& device)
    {
        KRGeometry::setShaderDevice(&device);
        KRSimpleGeometry::setShaderDevice(&device);
        if (&device != &m_device) {
            KRTexture::setDevice(&device);
        }
    }
    ~ModelDeviceScope()
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(m_previousModelDevice);
        KRSimpleGeometry::setShaderDevice(m_previousSimpleDevice);
        KRTexture::setDevice(m_previousTextureDevice);
    }
    ModelDeviceScope(const ModelDeviceScope&) = delete;
    ModelDeviceScope& operator=(const ModelDeviceScope&) = delete;

    KRRhiNullDevice& device() { return m_device; }

private:
    KRRhiDevice* m_previousModelDevice = KRGeometry::s_shaderDevice;
    KRRhiDevice* m_previousSimpleDevice = KRSimpleGeometry::s_shaderDevice;
    KRRhiDevice* m_previousTextureDevice = KRTexture::device();
    KRRhiNullDevice m_device{KRRhiDeviceDesc{}};
};

} // namespace krtest
