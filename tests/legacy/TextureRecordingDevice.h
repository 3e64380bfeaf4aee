// A render device for texture tests: the null device underneath, with every texture it makes
// recorded (description, label, uploads, mip generation) for the test to inspect.
#pragma once
#include "legacy/KRTexture.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krtest {

struct TextureRecord {
    KRRhiTextureDesc desc;
    std::string label;
    std::map<std::pair<int, int>, std::vector<std::uint8_t>> uploads;   // (mip, layer) -> bytes
    int mipGenerations = 0;
    bool alive = true;
};

class RecordedTexture final : public KRRhiTexture {
public:
    explicit RecordedTexture(std::shared_ptr<TextureRecord> record) : m_record(std::move(record)) {}
    ~RecordedTexture() override { m_record->alive = false; }
    const KRRhiTextureDesc& desc() const override { return m_record->desc; }
    void upload(int mip, int layer, const void* data, std::size_t bytes) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        m_record->uploads[{mip, layer}] = std::vector<std::uint8_t>(begin, begin + bytes);
    }
    void uploadRegion(int, int, int, int, int, int, const void*, std::size_t) override {}
    void generateMips() override { ++m_record->mipGenerations; }
    void setSampler(const KRRhiSamplerDesc& sampler) override { m_record->desc.sampler = sampler; }
    // Level 0 of layer 0 as uploaded, for RGBA8 textures.
    bool readbackRGBA8(int mip, int layer, void* destination, std::size_t capacity) override
    {
        const auto found = m_record->uploads.find({mip, layer});
        if (found == m_record->uploads.end() || found->second.size() > capacity) {
            return false;
        }
        std::memcpy(destination, found->second.data(), found->second.size());
        return true;
    }

private:
    std::shared_ptr<TextureRecord> m_record;
};

class TextureRecordingDevice final : public KRRhiDevice {
public:
    TextureRecordingDevice() : m_null(KRRhiDeviceDesc{}) {}

    KRRhiBackend backend() const override { return m_null.backend(); }
    const KRRhiCaps& caps() const override { return m_null.caps(); }
    KRRhiSwapchain& swapchain() override { return m_null.swapchain(); }
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override { return m_null.createProgram(desc); }
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override
    {
        auto record = std::make_shared<TextureRecord>();
        record->desc = desc;
        record->label = label ? label : "";
        textures.push_back(record);
        return std::make_unique<RecordedTexture>(record);
    }
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* data, const char* label) override
    {
        return m_null.createBuffer(desc, data, label);
    }
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override { return m_null.pipeline(desc); }
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& desc, const char* label) override
    {
        return m_null.createRenderTarget(desc, label);
    }
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* label) override { return m_null.createOcclusionQuery(label); }
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* label) override { return m_null.createElapsedQuery(label); }
    KRRhiCommandList& cmd() override { return m_null.cmd(); }
    KRRhiFullscreenQuad& fullscreenQuad() override { return m_null.fullscreenQuad(); }
    std::unique_ptr<KRRhiImGui> createImGui() override { return m_null.createImGui(); }

    // The last texture made with this label, or null.
    std::shared_ptr<TextureRecord> last(const std::string& label) const
    {
        for (auto it = textures.rbegin(); it != textures.rend(); ++it) {
            if ((*it)->label == label) {
                return *it;
            }
        }
        return nullptr;
    }

    std::vector<std::shared_ptr<TextureRecord>> textures;

private:
    KRRhiNullDevice m_null;
};

// A recording device that textures upload to while it lives.
struct ScopedTextureDevice {
    TextureRecordingDevice device;

    ScopedTextureDevice() { KRTexture::setDevice(&device); }
    ~ScopedTextureDevice() { KRTexture::setDevice(nullptr); }
    ScopedTextureDevice(const ScopedTextureDevice&) = delete;
    ScopedTextureDevice& operator=(const ScopedTextureDevice&) = delete;
};

} // namespace krtest
