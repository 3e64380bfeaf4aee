// The Metal device's command list: it records into the frame's command buffer with at most one
// encoder open at a time, switching between render and blit encoders lazily. A pass may be split
// into several render encoders (a copy in between ends the open one); each stores its attachments
// unless it is the last of the pass, which follows the pass's store operations. A pass without a
// target draws into the swapchain's composition target, whose first use after a present or a
// rebuild is a clear. So far passes, viewport, scissor, copies and ray-structure builds are
// encoded, occlusion queries count, targets are resolved and grabbed, and draws are made with their
// pipeline state, fixed-function state, vertex buffers and program bindings; a vertex slot the
// layout reads but nothing is bound to reads zeros. Tessellated draws run the program's vertex and
// control kernels first: in the prologue when they read no texture the frame has used, otherwise in
// order (splitting the pass). A program that traces rays is not drawn into a multisampled target.
// Two switches are read from the environment when the list is made: KR_RHI_PROFILE (set to anything)
// counts draws, encoders and splits for the device's profile line; KR_RHI_DUMP_PROGRAM prints each
// program whose name contains its value (every program when empty) once per pass name it draws in.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "rhi/KRRhiDevice.h"
#include "rhi/metal/KRMetalApi.h"
#include "rhi/metal/KRMetalDevice.h"
#include "rhi/metal/KRMetalEncoderCache.h"

class KRMetalOcclusionQuery;
class KRMetalPipeline;
class KRMetalRenderTarget;
class KRMetalShaderProgram;
class KRMetalTexture;
class KRMetalTopLevelAS;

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

    explicit KRMetalCommandList(KRMetalDevice& device);

    void beginPass(const KRRhiPassDesc& pass) override;
    void endPass() override;
    KRRhiBoundTarget boundTarget() const override;
    void rebindTarget(const KRRhiBoundTarget& bound) override;
    void setViewport(int x, int y, int width, int height, float minDepth, float maxDepth) override;
    // Clipped to the target; a rectangle left empty is not sent.
    void setScissor(int x, int y, int width, int height) override;
    void clearScissor() override;
    void setWireframe(bool on) override { m_wireframe = on; }
    // Nothing is sent until a draw.
    void setPipeline(KRRhiPipeline& pipeline) override;
    // Slots 0 to 7; others are ignored.
    void setVertexBuffer(int slot, KRRhiBuffer& buffer) override;
    void setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat format) override;
    // Dropped without a pipeline, a target, a state for the target's formats, or under an empty scissor.
    void draw(int vertexCount, int instanceCount, int firstVertex) override;
    void drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex) override;
    // Counts the samples of every render encoder until the query ends, opening one on the current
    // target when none is open.
    void beginOcclusionQuery(KRRhiOcclusionQuery& query) override;
    void endOcclusionQuery() override;
    void beginElapsedQuery(KRRhiElapsedQuery&) override {}
    void endElapsedQuery() override {}
    void pushDebugGroup(const char* name) override;
    void popDebugGroup() override;
    // Copies colour attachment 0 and/or depth over the smaller of the two sizes, resolving a
    // multisampled source in a pass of its own.
    void resolve(KRRhiRenderTarget& source, KRRhiRenderTarget& destination, bool colour, bool depth) override;
    // Copies the part of the rectangle inside the current target to the destination's origin;
    // through the back end's copy pipeline when the pixel formats differ.
    void grabCurrentTarget(KRRhiTexture& destination, int x, int y, int width, int height) override;
    void buildTopLevel(KRRhiTopLevelAS& structure, const KRRhiInstance* instances, unsigned count) override;
    void buildBottomLevel(KRRhiBottomLevelAS& structure, const KRRhiGeometryDesc* geometries, int count) override;

    bool inPass() const { return m_inPass; }
    // The open blit encoder of the frame, or a new one labelled "Copies" (ending an open render encoder).
    KRMtlBlitCommandEncoder& blitEncoder();
    // The open compute encoder of the frame, or a new one labelled "Tessellation (in order)" (ending an open
    // render or blit encoder), which runs in order with the draws.
    KRMtlComputeCommandEncoder& computeEncoder();
    // The open render encoder, or one opened on the current target with every attachment loaded;
    // null without a target.
    KRMtlRenderCommandEncoder* renderEncoder();
    // Ends whichever encoder is open; the device calls it before it commits.
    void endEncoder();
    // Ends every open encoder when the target is the current one; its destructor calls it.
    void forgetTarget(const KRMetalRenderTarget* target);
    const KRMtlScissorRect& scissor() const { return m_scissor; }
    // On the open render encoder through its cache: an unchanged binding sends nothing.
    void bindTexture(bool fragment, int slot, const std::shared_ptr<KRMtlTexture>& texture, const std::shared_ptr<KRMtlSamplerState>& sampler);
    void bindBuffer(bool fragment, int slot, const std::shared_ptr<KRMtlBuffer>& buffer, std::uint64_t offset);
    // The scene's structure in a fragment buffer slot (0 to 30); its bottom levels are declared
    // resident once per render encoder, and again after the scene is rebuilt.
    void bindScene(int slot, const KRMetalTopLevelAS& scene);
    // Declares a resource the stages read indirectly on the open render encoder.
    void useResource(const std::shared_ptr<KRMtlResource>& resource, std::uint32_t stages);

    // Nothing has drawn into the screen's composition since it was made or last presented.
    bool screenNeedsClear() const { return m_screenNeedsClear; }
    void setScreenNeedsClear(bool needed) { m_screenNeedsClear = needed; }

    // KR_RHI_PROFILE was set (any value) when the list was made. Gates every counter.
    bool profiling() const { return m_profiling; }
    Counters& counters() { return m_counters; }

private:
    using ColourOps = std::array<KRRhiColorOp, KRRhiRenderTargetDesc::maxColor>;

    void takeTarget(KRRhiRenderTarget* target);
    void openRender(const ColourOps* colour, const KRRhiDepthOp* depth);
    void endRender(bool final);
    std::string encoderLabel() const;
    void countInto(const KRMetalOcclusionQuery& query);
    void resolvePass(KRMetalRenderTarget& source, KRMetalRenderTarget& destination, bool colour, bool depth);
    void copyTargets(KRMetalRenderTarget& source, KRMetalRenderTarget& destination, bool colour, bool depth);
    void drawGrab(KRMetalTexture& source, KRMetalTexture& destination, const KRMtlScissorRect& region);
    bool prepareDraw();
    // A program that traces rays and a multisampled target, where Metal cannot trace (reported once per program).
    bool cannotTrace(const KRMetalShaderProgram& program) const;
    // Under KR_RHI_DUMP_PROGRAM, the program and the pass once per program and pass name.
    void dumpProgram(const KRMetalShaderProgram& program);
    // Patches of three control points, their factors made by the program's two kernels first.
    void drawTessellated(int count, int instanceCount, int indexBits, int first);
    // False when the index buffer has nothing to read from (nothing is dispatched then).
    bool runVertexKernel(KRMtlComputeCommandEncoder& encoder, const std::shared_ptr<KRMtlComputePipelineState>& kernel,
                         const KRMetalDevice::UploadSlice& outputs, int count, int instanceCount, int indexBits, int first);
    void endBlitOrCompute();
    void bindVertexBuffers();
    void applyViewport();
    void applyScissor();
    KRMtlScissorRect wholeTarget() const;

    KRMetalDevice& m_device;
    KRMetalRenderTarget* m_target = nullptr;
    bool m_targetIsScreen = false;
    bool m_inPass = false;
    std::array<int, KRRhiRenderTargetDesc::maxColor> m_storeOps{};
    int m_depthStoreOp = 0;
    bool m_screenNeedsClear = true;
    std::shared_ptr<KRMtlRenderCommandEncoder> m_render;
    std::shared_ptr<KRMtlBlitCommandEncoder> m_blit;
    std::shared_ptr<KRMtlComputeCommandEncoder> m_compute;
    KRMtlViewport m_viewport;
    KRMtlScissorRect m_scissor;
    bool m_scissorOn = false;
    bool m_wireframe = false;
    KRMetalPipeline* m_pipeline = nullptr;
    std::array<KRRhiBuffer*, KRRhiVertexLayout::maxBuffers> m_vertexBuffers{};
    KRRhiBuffer* m_indexBuffer = nullptr;
    KRRhiIndexFormat m_indexFormat = KRRhiIndexFormat::UInt32;
    KRMetalEncoderCache m_bound;
    KRMetalOcclusionQuery* m_activeQuery = nullptr;
    std::vector<std::string> m_debugGroups;
    std::string m_passName;
    Counters m_counters;
    const bool m_profiling;
    const std::optional<std::string> m_dumpFilter;
    std::set<std::uint64_t> m_dumped; // pass-and-program keys
};
