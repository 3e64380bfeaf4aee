// A null render device that keeps what terrain code hands it: every buffer made (label,
// description and bytes) and every texture made with its whole and region uploads.
#pragma once
#include "rhi/KRRhiDevice.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace krtest {

struct TerrainTextureUpload {
    int x = 0, y = 0, width = 0, height = 0;   // the whole texture for a full upload
    std::vector<float> texels;                 // read as 32-bit floats
};

struct TerrainTextureRecord {
    KRRhiTextureDesc desc;
    std::string label;
    std::vector<TerrainTextureUpload> uploads;
};

class TerrainRecordedTexture final : public KRRhiTexture {
public:
    explicit TerrainRecordedTexture(std::shared_ptr<TerrainTextureRecord> record) : m_record(std::move(record)) {}
    const KRRhiTextureDesc& desc() const override { return m_record->desc; }
    void upload(int, int, const void* data, std::size_t bytes) override
    {
        uploadRegion(0, 0, 0, 0, m_record->desc.width, m_record->desc.height, data, bytes);
    }
    void uploadRegion(int, int, int x, int y, int width, int height, const void* data, std::size_t bytes) override
    {
        TerrainTextureUpload upload{x, y, width, height, std::vector<float>(bytes / sizeof(float))};
        std::memcpy(upload.texels.data(), data, upload.texels.size() * sizeof(float));
        m_record->uploads.push_back(std::move(upload));
    }
    void generateMips() override {}
    void setSampler(const KRRhiSamplerDesc& sampler) override { m_record->desc.sampler = sampler; }
    bool readbackRGBA8(int, int, void*, std::size_t) override { return false; }

private:
    std::shared_ptr<TerrainTextureRecord> m_record;
};

class TerrainRecordingDevice final : public KRRhiDevice {
public:
    struct BufferMade {
        KRRhiBufferDesc desc;
        std::string label;
        std::vector<std::uint8_t> bytes;
    };

    std::vector<BufferMade> buffers;
    std::vector<std::shared_ptr<TerrainTextureRecord>> textures;

    int buffersLabelled(const std::string& label) const
    {
        int count = 0;
        for (const BufferMade& buffer : buffers) {
            count += buffer.label == label ? 1 : 0;
        }
        return count;
    }

    KRRhiBackend backend() const override { return KRRhiBackend::null; }
    const KRRhiCaps& caps() const override { return m_null.caps(); }
    KRRhiSwapchain& swapchain() override { return m_null.swapchain(); }
    std::unique_ptr<KRRhiShaderProgram> createProgram(const KRRhiProgramDesc& desc) override
    {
        return m_null.createProgram(desc);
    }
    std::unique_ptr<KRRhiTexture> createTexture(const KRRhiTextureDesc& desc, const char* label) override
    {
        textures.push_back(std::make_shared<TerrainTextureRecord>(TerrainTextureRecord{desc, label, {}}));
        return std::make_unique<TerrainRecordedTexture>(textures.back());
    }
    std::unique_ptr<KRRhiBuffer> createBuffer(const KRRhiBufferDesc& desc, const void* data, const char* label) override
    {
        const auto* begin = static_cast<const std::uint8_t*>(data);
        buffers.push_back({desc, label, std::vector<std::uint8_t>(begin, begin + desc.size)});
        return m_null.createBuffer(desc, data, label);
    }
    KRRhiPipeline& pipeline(const KRRhiPipelineDesc& desc) override { return m_null.pipeline(desc); }
    std::unique_ptr<KRRhiRenderTarget> createRenderTarget(const KRRhiRenderTargetDesc& d, const char* l) override
    {
        return m_null.createRenderTarget(d, l);
    }
    std::unique_ptr<KRRhiOcclusionQuery> createOcclusionQuery(const char* l) override { return m_null.createOcclusionQuery(l); }
    std::unique_ptr<KRRhiElapsedQuery> createElapsedQuery(const char* l) override { return m_null.createElapsedQuery(l); }
    KRRhiCommandList& cmd() override { return m_null.cmd(); }
    KRRhiFullscreenQuad& fullscreenQuad() override { return m_null.fullscreenQuad(); }
    std::unique_ptr<KRRhiImGui> createImGui() override { return m_null.createImGui(); }

private:
    KRRhiNullDevice m_null{KRRhiDeviceDesc{}};
};

} // namespace krtest
