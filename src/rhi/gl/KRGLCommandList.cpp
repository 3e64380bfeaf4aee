#include "rhi/gl/KRGLCommandList.h"

#include <algorithm>

#include "rhi/gl/KRGL.h"
#include "rhi/gl/KRGLBuffer.h"
#include "rhi/gl/KRGLPipeline.h"
#include "rhi/gl/KRGLQueries.h"
#include "rhi/gl/KRGLRenderTarget.h"
#include "rhi/gl/KRGLShaderProgram.h"
#include "rhi/gl/KRGLStateProbe.h"
#include "rhi/gl/KRGLSwapchain.h"
#include "rhi/gl/KRGLTexture.h"

namespace {

constexpr std::array<unsigned, 4> kindTargets{GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D};

bool debugGroupsAvailable()
{
    static const bool available = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_KHR_debug");
    return available;
}

GLenum compareFunction(KRRhiCompare compare)
{
    const auto value = static_cast<int>(compare);
    return value >= 0 && value <= 7 ? GL_NEVER + static_cast<GLenum>(value) : GL_LESS;
}

GLenum blendFactor(KRRhiBlendFactor factor)
{
    static constexpr GLenum factors[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_DST_COLOR,
                                         GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA,
                                         GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
    const auto value = static_cast<int>(factor);
    return value >= 0 && value <= 10 ? factors[value] : GL_ONE;
}

GLenum blendEquation(KRRhiBlendOp op)
{
    switch (op) {
    case KRRhiBlendOp::Subtract: return GL_FUNC_SUBTRACT;
    case KRRhiBlendOp::ReverseSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case KRRhiBlendOp::Min: return GL_MIN;
    case KRRhiBlendOp::Max: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum drawMode(KRRhiTopology topology)
{
    switch (topology) {
    case KRRhiTopology::Points: return GL_POINTS;
    case KRRhiTopology::Lines: return GL_LINES;
    case KRRhiTopology::LineStrip: return GL_LINE_STRIP;
    case KRRhiTopology::TriangleStrip: return GL_TRIANGLE_STRIP;
    case KRRhiTopology::Patches: return GL_PATCHES;
    default: return GL_TRIANGLES;
    }
}

void enableIf(GLenum capability, bool on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void setAttributePointer(const KRRhiVertexAttribute& attribute, int stride)
{
    const auto location = static_cast<GLuint>(attribute.location);
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(attribute.offset));
    switch (attribute.format) {
    case KRRhiVertexFormat::Float: glVertexAttribPointer(location, 1, GL_FLOAT, GL_FALSE, stride, offset); break;
    case KRRhiVertexFormat::Float2: glVertexAttribPointer(location, 2, GL_FLOAT, GL_FALSE, stride, offset); break;
    case KRRhiVertexFormat::Float3: glVertexAttribPointer(location, 3, GL_FLOAT, GL_FALSE, stride, offset); break;
    case KRRhiVertexFormat::Float4: glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride, offset); break;
    case KRRhiVertexFormat::Int: glVertexAttribIPointer(location, 1, GL_INT, stride, offset); break;
    case KRRhiVertexFormat::UInt: glVertexAttribIPointer(location, 1, GL_UNSIGNED_INT, stride, offset); break;
    case KRRhiVertexFormat::UInt2: glVertexAttribIPointer(location, 2, GL_UNSIGNED_INT, stride, offset); break;
    case KRRhiVertexFormat::UByte4Norm: glVertexAttribPointer(location, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
    default: break;
    }
}

void setAttributeDivisor(const KRRhiVertexAttribute& attribute, int step)
{
    const auto location = static_cast<GLuint>(attribute.location);
    if (step == KRRhiPerVertex)
        glVertexAttribDivisor(location, 0);
    else if (step == KRRhiPerInstance)
        glVertexAttribDivisor(location, 1);
    else if (step == KRRhiConstant)
        glVertexAttribDivisor(location, 0x7fffffff);
}

} // namespace

KRGLCommandList::KRGLCommandList(KRGLSwapchain& swapchain) : m_swapchain(swapchain), m_indexType(GL_UNSIGNED_SHORT) {}

KRGLCommandList::~KRGLCommandList()
{
    if (m_grabFramebuffer)
        glDeleteFramebuffers(1, &m_grabFramebuffer);
    for (auto& [hash, vertexArray] : m_vertexArrays)
        glDeleteVertexArrays(1, &vertexArray.name);
}

void KRGLCommandList::beginPass(const KRRhiPassDesc& pass)
{
    m_recordedTarget = pass.target;
    m_currentPipeline = nullptr;
    int width = 0;
    int height = 0;
    int colourCount = 1;
    if (pass.target) {
        const auto& target = static_cast<const KRGLRenderTarget&>(*pass.target);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer());
        width = target.width();
        height = target.height();
        colourCount = target.desc().colorCount;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, m_swapchain.hasComposition() ? m_swapchain.compositionFramebuffer() : 0);
        m_swapchain.compositionSize(width, height);
    }
    glViewport(0, 0, width, height);
    glDepthRange(0.0, 1.0);
    glDisable(GL_SCISSOR_TEST);
    m_fixedFunctionValid = false;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_recordedFramebuffer);

    const auto clears = [&](int i) { return pass.color[static_cast<std::size_t>(i)].load == KRRhiLoadClear; };
    bool anyColourClear = false;
    for (int i = 0; i < colourCount; ++i)
        anyColourClear = anyColourClear || clears(i);
    if (anyColourClear) {
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (int i = 0; i < colourCount; ++i)
            if (clears(i))
                glClearBufferfv(GL_COLOR, i, pass.color[static_cast<std::size_t>(i)].clear.data());
    }
    if (pass.depth.load == KRRhiLoadClear) {
        glDepthMask(GL_TRUE);
        glClearBufferfv(GL_DEPTH, 0, &pass.depth.clearDepth);
        const auto stencil = static_cast<GLint>(pass.depth.clearStencil);
        glClearBufferiv(GL_STENCIL, 0, &stencil);
    }
    if (pass.label) {
        pushDebugGroup(pass.label);
        m_debugGroupOpen = debugGroupsAvailable();
    }
}

void KRGLCommandList::endPass()
{
    m_currentPipeline = nullptr;
    m_fixedFunctionValid = false;
    if (m_debugGroupOpen)
        popDebugGroup();
    m_debugGroupOpen = false;
}

KRRhiBoundTarget KRGLCommandList::boundTarget() const
{
    KRRhiBoundTarget bound;
    GLint framebuffer = 0;
    GLint sampleBuffers = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_VIEWPORT, bound.viewport.data());
    glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    bound.framebuffer = static_cast<std::uint32_t>(framebuffer);
    bound.multisampled = sampleBuffers > 0;
    bound.target = framebuffer == m_recordedFramebuffer ? m_recordedTarget : nullptr;
    return bound;
}

void KRGLCommandList::rebindTarget(const KRRhiBoundTarget& bound)
{
    glBindFramebuffer(GL_FRAMEBUFFER, bound.framebuffer);
    glViewport(bound.viewport[0], bound.viewport[1], bound.viewport[2], bound.viewport[3]);
    m_recordedTarget = bound.target;
    m_recordedFramebuffer = static_cast<int>(bound.framebuffer);
}

void KRGLCommandList::setViewport(int x, int y, int width, int height, float minDepth, float maxDepth)
{
    glViewport(x, y, width, height);
    glDepthRange(minDepth, maxDepth);
}

void KRGLCommandList::setScissor(int x, int y, int width, int height)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

void KRGLCommandList::clearScissor()
{
    glDisable(GL_SCISSOR_TEST);
}

void KRGLCommandList::setPipeline(KRRhiPipeline& pipeline)
{
    m_currentPipeline = static_cast<KRGLPipeline*>(&pipeline);
    const KRRhiPipelineDesc& desc = m_currentPipeline->desc();
    KRGLShaderProgram::useProgram(m_currentPipeline->program());
    if (desc.topology == KRRhiTopology::Patches)
        glPatchParameteri(GL_PATCH_VERTICES, 3);
    if (!desc.fixedFunction)
        return;
    const bool unchanged = KRGLShaderProgram::unitRecordTrusted() && m_fixedFunctionValid
        && *desc.fixedFunction == m_lastFixedFunction && m_wireframe == m_lastWireframe;
    if (unchanged)
        return;
    sendFixedFunction(*desc.fixedFunction);
    m_lastFixedFunction = *desc.fixedFunction;
    m_fixedFunctionValid = true;
    m_lastWireframe = m_wireframe;
}

void KRGLCommandList::sendFixedFunction(const KRRhiFixedFunction& state)
{
    enableIf(GL_DEPTH_TEST, state.depth.test);
    glDepthMask(state.depth.write ? GL_TRUE : GL_FALSE);
    glDepthFunc(compareFunction(state.depth.compare));
    enableIf(GL_BLEND, state.blend);
    glBlendFuncSeparate(blendFactor(state.srcColor), blendFactor(state.dstColor), blendFactor(state.srcAlpha),
                        blendFactor(state.dstAlpha));
    glBlendEquationSeparate(blendEquation(state.colorOp), blendEquation(state.alphaOp));
    glColorMask((state.writeMask & 1) != 0, (state.writeMask & 2) != 0, (state.writeMask & 4) != 0, (state.writeMask & 8) != 0);
    if (state.cull == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull == 2 ? GL_FRONT : GL_BACK);
    }
    glFrontFace(state.frontCounterClockwise ? GL_CCW : GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, state.fill == 1 || m_wireframe ? GL_LINE : GL_FILL);
    if (state.depthBias == 0.0f && state.slopeBias == 0.0f) {
        glDisable(GL_POLYGON_OFFSET_FILL);
    } else {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(state.slopeBias, state.depthBias);
    }
    for (int i = 0; i < 8; ++i)
        enableIf(GL_CLIP_DISTANCE0 + static_cast<GLenum>(i), i < state.clipDistances);
    enableIf(GL_SAMPLE_ALPHA_TO_COVERAGE, state.alphaToCoverage);
    glLineWidth(std::clamp(state.lineWidth, 1.0f, widestLine()));
}

// Forward-compatible core contexts refuse any width above 1; others draw up to their aliased limit.
float KRGLCommandList::widestLine()
{
    if (m_widestLine > 0.0f)
        return m_widestLine;
    GLint flags = 0;
    glGetIntegerv(GL_CONTEXT_FLAGS, &flags);
    GLfloat range[2] = {1.0f, 1.0f};
    glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    m_widestLine = (flags & GL_CONTEXT_FLAG_FORWARD_COMPATIBLE_BIT) != 0 ? 1.0f : std::max(1.0f, range[1]);
    return m_widestLine;
}

void KRGLCommandList::setVertexBuffer(int slot, KRRhiBuffer& buffer)
{
    m_vertexBuffers[static_cast<std::size_t>(slot)] = &buffer;
}

void KRGLCommandList::setIndexBuffer(KRRhiBuffer& buffer, KRRhiIndexFormat format)
{
    m_indexBuffer = &buffer;
    const bool wide = format == KRRhiIndexFormat::UInt32;
    m_indexType = wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    m_indexSize = wide ? 4 : 2;
}

KRGLCommandList::VertexArray& KRGLCommandList::vertexArrayFor(const KRGLPipeline& pipeline)
{
    auto [entry, created] = m_vertexArrays.try_emplace(pipeline.layoutHash());
    VertexArray& vertexArray = entry->second;
    if (created) {
        const KRRhiVertexLayout& layout = pipeline.desc().layout;
        glGenVertexArrays(1, &vertexArray.name);
        glBindVertexArray(vertexArray.name);
        for (int i = 0; i < std::min(layout.attributeCount, KRRhiVertexLayout::maxAttributes); ++i)
            glEnableVertexAttribArray(static_cast<GLuint>(layout.attributes[static_cast<std::size_t>(i)].location));
        glBindVertexArray(0);
        vertexArray.layout = layout;
    }
    return vertexArray;
}

KRGLCommandList::VertexArray& KRGLCommandList::bindForDraw()
{
    const KRRhiPipelineDesc& desc = m_currentPipeline->desc();
    auto* program = static_cast<KRGLShaderProgram*>(desc.program);
    if (program) {
        if (!desc.fixedFunction)
            KRGLStateProbe::note(program->fragmentPath().c_str());
        program->noteDraw();
    }
    KRGLShaderProgram::useProgram(m_currentPipeline->program());
    if (program)
        settleSamplerUnits(*program);

    VertexArray& vertexArray = vertexArrayFor(*m_currentPipeline);
    glBindVertexArray(vertexArray.name);
    const KRRhiVertexLayout& layout = vertexArray.layout;
    bool arrayBufferBound = false;
    for (int slot = 0; slot < std::min(layout.bufferCount, KRRhiVertexLayout::maxBuffers); ++slot) {
        const auto* buffer = static_cast<const KRGLBuffer*>(m_vertexBuffers[static_cast<std::size_t>(slot)]);
        if (!buffer || buffer->serial() == vertexArray.bufferSerials[static_cast<std::size_t>(slot)])
            continue;
        glBindBuffer(GL_ARRAY_BUFFER, buffer->name());
        arrayBufferBound = true;
        const KRRhiVertexBufferLayout& bufferLayout = layout.buffers[static_cast<std::size_t>(slot)];
        for (int i = 0; i < std::min(layout.attributeCount, KRRhiVertexLayout::maxAttributes); ++i) {
            const KRRhiVertexAttribute& attribute = layout.attributes[static_cast<std::size_t>(i)];
            if (attribute.buffer != slot)
                continue;
            setAttributePointer(attribute, bufferLayout.stride);
            setAttributeDivisor(attribute, bufferLayout.step);
        }
        vertexArray.bufferSerials[static_cast<std::size_t>(slot)] = buffer->serial();
    }
    if (arrayBufferBound)
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    return vertexArray;
}

void KRGLCommandList::draw(int vertexCount, int instanceCount, int firstVertex)
{
    if (vertexCount < 1 || instanceCount < 1 || !m_currentPipeline)
        return;
    bindForDraw();
    glDrawArraysInstanced(drawMode(m_currentPipeline->desc().topology), firstVertex, vertexCount, instanceCount);
    glBindVertexArray(0);
}

void KRGLCommandList::drawIndexed(int indexCount, int instanceCount, int firstIndex, int baseVertex)
{
    if (indexCount < 1 || instanceCount < 1 || !m_indexBuffer || !m_currentPipeline)
        return;
    VertexArray& vertexArray = bindForDraw();
    const auto& indexBuffer = static_cast<const KRGLBuffer&>(*m_indexBuffer);
    if (vertexArray.elementSerial != indexBuffer.serial()) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer.name());
        vertexArray.elementSerial = indexBuffer.serial();
    }
    const auto* offset = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(firstIndex) * static_cast<std::uintptr_t>(m_indexSize));
    glDrawElementsInstancedBaseVertex(drawMode(m_currentPipeline->desc().topology), indexCount, m_indexType, offset,
                                      instanceCount, baseVertex);
    glBindVertexArray(0);
}

void KRGLCommandList::settleSamplerUnits(KRGLShaderProgram& program)
{
    const bool trusted = KRGLShaderProgram::unitRecordTrusted();
    std::uint64_t settledUnits = 0; // one bit per unit
    int activeUnit = 0;             // unit 0 is the active unit outside a draw
    for (const bool withTexture : {true, false}) {
        for (const KRGLShaderProgram::Sampler& sampler : program.samplers()) {
            const int kind = KRGLShaderProgram::targetKind(sampler.target);
            if ((sampler.textureSerial != 0) != withTexture || kind < 0 || sampler.unit < 0
                || sampler.unit >= KRGLShaderProgram::unitCount || (settledUnits >> sampler.unit & 1))
                continue;
            const std::uint64_t identity = withTexture ? sampler.textureSerial : static_cast<std::uint64_t>(kind + 1);
            const auto activate = [&] {
                if (activeUnit == sampler.unit)
                    return;
                glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
                activeUnit = sampler.unit;
            };
            for (int other = 0; other < KRGLShaderProgram::kindCount; ++other) {
                if (other == kind || (trusted && KRGLShaderProgram::unitBound(sampler.unit, other) == 0))
                    continue;
                activate();
                glBindTexture(kindTargets[static_cast<std::size_t>(other)], 0);
                KRGLShaderProgram::noteUnitBound(sampler.unit, other, 0);
            }
            settledUnits |= std::uint64_t{1} << sampler.unit;
            if (trusted && KRGLShaderProgram::unitBound(sampler.unit, kind) == identity)
                continue;
            activate();
            glBindTexture(sampler.target, withTexture ? sampler.textureName : dummyTexture(sampler.target));
            KRGLShaderProgram::noteUnitBound(sampler.unit, kind, identity);
        }
    }
    if (activeUnit != 0)
        glActiveTexture(GL_TEXTURE0);
}

unsigned KRGLCommandList::dummyTexture(unsigned target)
{
    const int kind = KRGLShaderProgram::targetKind(target);
    if (kind < 0)
        return 0;
    unsigned& texture = m_dummyTextures[static_cast<std::size_t>(kind)];
    if (texture)
        return texture;
    static constexpr GLfloat opaqueBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    if (target == GL_TEXTURE_2D) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_FLOAT, opaqueBlack);
    } else if (target == GL_TEXTURE_CUBE_MAP) {
        for (GLenum face = 0; face < 6; ++face)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_FLOAT, opaqueBlack);
    } else {
        glTexImage3D(target, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_FLOAT, opaqueBlack);
    }
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return texture;
}

void KRGLCommandList::beginOcclusionQuery(KRRhiOcclusionQuery& query)
{
    m_activeOcclusionQuery = static_cast<KRGLOcclusionQuery*>(&query);
    glBeginQuery(GL_SAMPLES_PASSED, m_activeOcclusionQuery->query.name());
}

void KRGLCommandList::endOcclusionQuery()
{
    glEndQuery(GL_SAMPLES_PASSED);
    if (m_activeOcclusionQuery)
        m_activeOcclusionQuery->query.markEnded();
    m_activeOcclusionQuery = nullptr;
}

void KRGLCommandList::beginElapsedQuery(KRRhiElapsedQuery& query)
{
    m_activeElapsedQuery = static_cast<KRGLElapsedQuery*>(&query);
    glBeginQuery(GL_TIME_ELAPSED, m_activeElapsedQuery->query.name());
}

void KRGLCommandList::endElapsedQuery()
{
    glEndQuery(GL_TIME_ELAPSED);
    if (m_activeElapsedQuery)
        m_activeElapsedQuery->query.markEnded();
    m_activeElapsedQuery = nullptr;
}

void KRGLCommandList::pushDebugGroup(const char* name)
{
    if (debugGroupsAvailable())
        glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, name);
}

void KRGLCommandList::popDebugGroup()
{
    if (debugGroupsAvailable())
        glPopDebugGroup();
}

void KRGLCommandList::resolve(KRRhiRenderTarget& source, KRRhiRenderTarget& destination, bool colour, bool depth)
{
    GLint previousRead = 0;
    GLint previousDraw = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<KRGLRenderTarget&>(source).framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<KRGLRenderTarget&>(destination).framebuffer());
    const int width = std::min(source.width(), destination.width());
    const int height = std::min(source.height(), destination.height());
    if (colour)
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (depth)
        glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}

void KRGLCommandList::grabCurrentTarget(KRRhiTexture& destination, int x, int y, int width, int height)
{
    GLint previousDraw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previousDraw);
    m_swapchain.beginReadback();
    if (!m_swapchain.hasComposition())
        glReadBuffer(GL_BACK);
    if (!m_grabFramebuffer)
        glGenFramebuffers(1, &m_grabFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_grabFramebuffer);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           static_cast<KRGLTexture&>(destination).name(), 0);
    glBlitFramebuffer(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    m_swapchain.endReadback();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(previousDraw));
}
