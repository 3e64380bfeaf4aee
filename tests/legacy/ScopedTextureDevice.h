// A recording device that legacy textures upload to while it lives.
#pragma once
#include "legacy/KRTexture.h"
#include "support/RecordingDevice.h"

namespace krtest {

struct ScopedTextureDevice {
    RecordingDevice device;

    ScopedTextureDevice() { KRTexture::setDevice(&device); }
    ~ScopedTextureDevice() { KRTexture::setDevice(nullptr); }
    ScopedTextureDevice(const ScopedTextureDevice&) = delete;
    ScopedTextureDevice& operator=(const ScopedTextureDevice&) = delete;
};

} // namespace krtest
