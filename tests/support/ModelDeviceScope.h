// A null render device that every model (and its far sprite) builds its buffers and programs on while the scope lives;
// the program and animation caches are emptied when it ends, and the devices in use before it come back (a test's
// scope inside a program-wide one leaves the program-wide device in place).
#pragma once
#include "legacy/KRSimpleGeometry.h"
#include "rhi/null/KRRhiNullDevice.h"
#include "world/core/KRGeometry.h"

namespace krtest {

class ModelDeviceScope {
public:
    ModelDeviceScope()
    {
        KRGeometry::setShaderDevice(&m_device);
        KRSimpleGeometry::setShaderDevice(&m_device);
    }
    ~ModelDeviceScope()
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(m_previousModelDevice);
        KRSimpleGeometry::setShaderDevice(m_previousSimpleDevice);
    }
    ModelDeviceScope(const ModelDeviceScope&) = delete;
    ModelDeviceScope& operator=(const ModelDeviceScope&) = delete;

    KRRhiNullDevice& device() { return m_device; }

private:
    KRRhiDevice* m_previousModelDevice = KRGeometry::s_shaderDevice;
    KRRhiDevice* m_previousSimpleDevice = KRSimpleGeometry::s_shaderDevice;
    KRRhiNullDevice m_device{KRRhiDeviceDesc{}};
};

} // namespace krtest
