// A null render device that every model (and its far sprite) builds its buffers and programs on while the scope lives;
// the program and animation caches are emptied when it ends.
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
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }
    ModelDeviceScope(const ModelDeviceScope&) = delete;
    ModelDeviceScope& operator=(const ModelDeviceScope&) = delete;

    KRRhiNullDevice& device() { return m_device; }

private:
    KRRhiNullDevice m_device{KRRhiDeviceDesc{}};
};

} // namespace krtest
