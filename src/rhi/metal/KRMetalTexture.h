// A texture of the Metal device, in private storage. CPU data reaches it through the upload ring and a
// blit copy: in the prologue while the frame being recorded has not used the texture, otherwise in
// order with the frame's draws.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;

class KRMetalTexture final : public KRRhiTexture {
public:
    // Throws "[Metal] texture refused: <label>" after a log line when Metal refuses the texture.
    KRMetalTexture(KRMetalDevice& device, const KRRhiTextureDesc& desc, const char* label);

    const KRRhiTextureDesc& desc() const override { return m_desc; }
    void upload(int mip, int layer, const void* data, std::size_t bytes) override;
    void uploadRegion(int mip, int layer, int x, int y, int width, int height, const void* data, std::size_t bytes) override;
    void generateMips() override;
    void setSampler(const KRRhiSamplerDesc& sampler) override;
    // Blocks until the GPU has finished all recorded work.
    bool readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity) override;

    const std::shared_ptr<KRMtlTexture>& texture() const { return m_texture; }
    const std::string& label() const { return m_label; }
    const std::shared_ptr<KRMtlSamplerState>& sampler() const { return m_sampler; }
    int mipCount() const { return m_mipCount; }
    // The frame being recorded uses the texture: later uploads go in order with its draws.
    void markUsed();
    bool usedThisFrame() const;
    std::weak_ptr<const int> liveness() const { return m_liveness; }

    // Levels made for a description: the full chain for 0, always 1 when multisampled.
    static int mipCountFor(const KRRhiTextureDesc& desc);

private:
    void copyIn(int mip, int layer, int x, int y, int width, int height, const void* data);
    KRMtlBlitCommandEncoder& orderedOrPrologueBlit();
    KRMtlTextureDescriptor descriptor() const;
    void logRefusal(const KRMtlTextureDescriptor& descriptor) const;

    KRMetalDevice& m_device;
    KRRhiTextureDesc m_desc;
    std::string m_label;
    std::shared_ptr<KRMtlTexture> m_texture;
    std::shared_ptr<KRMtlSamplerState> m_sampler;
    int m_mipCount = 1;
    std::uint64_t m_usedSerial = 0;
    std::shared_ptr<const int> m_liveness = std::make_shared<const int>(0);
};
