// The Metal stand-in's layer: it records what it is told and hands out drawables whose textures are
// the drawable size in the layer's pixel format; the steering says which ways of opting in to
// extended dynamic range it knows and whether drawables are refused.
#pragma once
#include <memory>

#include "support/MetalStandInState.h"

namespace krtest {

class StandInLayer final : public KRMtlLayer {
public:
    explicit StandInLayer(std::shared_ptr<MetalStandInState> state) : m_state(std::move(state)) {}

    void setLabel(const std::string&) override {}
    void setDevice(const std::shared_ptr<KRMtlDevice>& device) override;
    void setPixelFormat(KRMtlPixelFormat format) override;
    KRMtlPixelFormat pixelFormat() const override;
    void setFramebufferOnly(bool on) override;
    void setColourSpace(const std::string& name) override;
    void setOpaque(bool on) override;
    bool preferHighDynamicRange() override;
    bool wantExtendedDynamicRangeContent() override;
    void setDrawableSize(int width, int height) override;
    void setMaximumDrawableCount(int count) override;
    void setDisplaySyncEnabled(bool on) override;
    std::shared_ptr<KRMtlDrawable> nextDrawable() override;

private:
    std::shared_ptr<MetalStandInState> m_state;
};

} // namespace krtest
