// The Metal device's swapchain. So far it ends frames: presenting commits the frame and paces the
// CPU; the layer, its drawables and the composition target are not made yet.
#pragma once
#include "rhi/KRRhiDevice.h"

class KRMetalDevice;

class KRMetalSwapchain final : public KRRhiSwapchain {
public:
    explicit KRMetalSwapchain(KRMetalDevice& device) : m_device(device) {}

    bool enableComposition(int, int, int) override { return false; }
    bool hasComposition() const override { return false; }
    void resize(int, int) override {}
    void bindComposition() override {}
    void beginReadback() override {}
    void endReadback() override {}
    bool readFrame(int, int, std::uint8_t*) override { return false; }
    void present(float scale) override;
    void setVSync(bool) override {}

private:
    KRMetalDevice& m_device;
};
