// The Metal device's command list: it records into the frame's command buffer with at most one
// encoder open at a time. So far it encodes the in-order copies of uploads, mip generation and
// read-backs and keeps the profiling counters; passes and draws are accepted and not yet encoded.
#pragma once
#include <cstdint>
#include <memory>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"

class KRMetalDevice;
class KRMetalRenderTarget;

class KRMetalCommandList final : public KRRhiCommandList {
public:
    // Laid out together; the device reads them for its profile line and zeroes them.
    struct Counters {
        std::uint64_t draws = 0;
        std::uint64_t renderEncoders = 0;
        std::uint64_t splits = 0;
        std::uint64_t midFrameFlushes = 0;
        std::uint64_t prologueUploads = 0;
        std::uint64_t tessellatedDraws = 0;
        std::uint64_t tessellatedInOrder = 0;
    };

    explicit KRMetalCommandList(KRMetalDevice& device) : m_device(device) {}

    void beginPass(const KRRhiPassDesc& pass) override;
    void endPass() override {}
    KRRhiBoundTarget boundTarget() const override { return m_bound; }
    void rebindTarget(const KRRhiBoundTarget& bound) override { m_bound = bound; }
    void setViewport(int x, int y, int width, int height, float, float) override { m_bound.viewport = {x, y, width, height}; }
    void setScissor(int, int, int, int) override {}
    void clearScissor() override {}
    void setWireframe(bool) override {}
    void setPipeline(KRRhiPipeline&) override {}
    void setVertexBuffer(int, KRRhiBuffer&) override {}
    void setIndexBuffer(KRRhiBuffer&, KRRhiIndexFormat) override {}
    void draw(int, int, int) override {}
    void drawIndexed(int, int, int, int) override {}
    void beginOcclusionQuery(KRRhiOcclusionQuery&) override {}
    void endOcclusionQuery() override {}
    void beginElapsedQuery(KRRhiElapsedQuery&) override {}
    void endElapsedQuery() override {}
    void pushDebugGroup(const char*) override {}
    void popDebugGroup() override {}
    void resolve(KRRhiRenderTarget&, KRRhiRenderTarget&, bool, bool) override {}
    void grabCurrentTarget(KRRhiTexture&, int, int, int, int) override {}

    // The open blit encoder of the frame, or a new one labelled "Copies".
    KRMtlBlitCommandEncoder& blitEncoder();
    // Ends whichever encoder is open; the device calls it before it commits.
    void endEncoder();
    // Ends every open encoder when the target is the current one; its destructor calls it.
    void forgetTarget(const KRMetalRenderTarget* target);

    // Nothing has drawn into the screen's composition since it was made or last presented.
    bool screenNeedsClear() const { return m_screenNeedsClear; }
    void setScreenNeedsClear(bool needed) { m_screenNeedsClear = needed; }

    // KR_RHI_PROFILE is set (any value); read once. Gates every counter.
    static bool profiling();
    Counters& counters() { return m_counters; }

private:
    KRMetalDevice& m_device;
    KRRhiBoundTarget m_bound;
    const KRMetalRenderTarget* m_target = nullptr;
    std::shared_ptr<KRMtlBlitCommandEncoder> m_blit;
    Counters m_counters;
    bool m_screenNeedsClear = true;
};
