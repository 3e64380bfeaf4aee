// The Metal device's swapchain. Renderers draw into an offscreen composition target (RGBA16F colour
// and 32-bit float depth, optionally multisampled); present resolves it and copies it into the
// layer's next drawable with a full-screen pass that also gets the scale and whether the output is
// HDR, then ends the frame.
#pragma once
#include <memory>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;
class KRMetalRenderTarget;
class KRMetalTexture;

class KRMetalSwapchain final : public KRRhiSwapchain {
public:
    // Logs how it presents, or that the surface carries no layer (it then only ends frames).
    KRMetalSwapchain(KRMetalDevice& device, const KRRhiDeviceDesc& desc, std::shared_ptr<KRMtlLayer> layer);
    ~KRMetalSwapchain() override;

    bool enableComposition(int width, int height, int samples) override;
    bool hasComposition() const override { return m_composition != nullptr; }
    void resize(int width, int height) override;
    void bindComposition() override {}
    void beginReadback() override {}
    void endReadback() override {}
    // Blocks until the GPU is done; false, with a log line, when the size differs from the frame's.
    bool readFrame(int width, int height, std::uint8_t* destination) override;
    void present(float scale) override;
    void setVSync(bool on) override;

    // Made at the current size and sample count on first use.
    KRMetalRenderTarget& composition();
    // A single-sample texture holding the target's colour attachment 0: the attachment itself, or a
    // copy resolved on the frame's command buffer.
    KRMetalTexture* resolvedColorTexture(KRMetalRenderTarget& target);
    int samples() const { return m_samples; }

private:
    void createComposition(int width, int height, int samples);
    // A frame that drew nothing into the composition presents opaque black.
    void clearScreenIfUntouched();
    std::shared_ptr<KRMtlDrawable> encodePresent(float scale);

    KRMetalDevice& m_device;
    bool m_hdr = false;
    std::shared_ptr<KRMtlLayer> m_layer;
    int m_width = 1;
    int m_height = 1;
    int m_samples = 1;
    std::unique_ptr<KRRhiTexture> m_compositionColour;
    std::unique_ptr<KRRhiTexture> m_compositionDepth;
    std::unique_ptr<KRRhiTexture> m_resolveCopy;
    std::unique_ptr<KRRhiRenderTarget> m_composition;
};
