#include "render/KRCRTFilter.h"

#include <cmath>
#include <exception>
#include <iostream>

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

KRRhiFixedFunction replaceFrameState()
{
    KRRhiFixedFunction state;
    state.depth = {false, true, KRRhiCompare::Less};
    state.cull = 0;
    return state;
}

} // namespace

KRCRTFilter::KRCRTFilter(KRRhiDevice& device, std::string basePath) : m_device(device), m_basePath(std::move(basePath))
{
}

KRCRTFilter::~KRCRTFilter() { releaseResources(); }

void KRCRTFilter::setEnabled(bool on)
{
    if (on == m_enabled) return;
    m_enabled = on;
    if (!on) releaseResources();
}

void KRCRTFilter::releaseResources()
{
    m_copy.reset();
    m_program.reset();
    m_copyWidth = m_copyHeight = 0;
}

glm::vec2 KRCRTFilter::sourceSize(int width, int height)
{
    const float lines = float(kScanLines);
    return {std::round(float(width) * lines / float(height)), lines};
}

bool KRCRTFilter::ensureResources(int width, int height)
{
    if (!m_program) {
        const std::string folder = m_basePath + "/shaders/";
        try {
            m_program = std::make_unique<ShaderProgram>(m_device, folder + "postprocess.vs", folder + "crt.fs", "", "");
        } catch (const std::exception& error) {
            std::cout << "[CRTFilter] shader failed to load: " << error.what() << "; CRT filter disabled" << std::endl;
            m_failed = true;
            return false;
        }
    }
    const bool wantFloat = m_device.swapchain().hasComposition();
    if (m_copy && m_copyWidth == width && m_copyHeight == height && m_copyIsFloat == wantFloat) return true;
    KRRhiTextureDesc desc;
    desc.format = wantFloat ? KRRhiFormat::RGBA16F : KRRhiFormat::RGBA8;
    desc.width = width;
    desc.height = height;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = desc.sampler.wrapT = 1;
    m_copy = m_device.createTexture(desc, "CRT frame copy");
    m_copy->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, width, height));
    m_copyWidth = width;
    m_copyHeight = height;
    m_copyIsFloat = wantFloat;
    std::cout << "[CRTFilter] " << width << "x" << height << (wantFloat ? " float" : "") << " copy, " << kScanLines
              << " lines" << std::endl;
    return true;
}

void KRCRTFilter::apply(int width, int height)
{
    if (!m_enabled || width < 1 || height < 1 || m_failed) return;
    if (!ensureResources(width, height)) return;
    draw(width, height);
}

void KRCRTFilter::draw(int width, int height)
{
    KRRhiCommandList& cmd = m_device.cmd();
    KRRhiPassDesc pass;
    pass.label = "CRT";
    cmd.beginPass(pass);
    cmd.endPass();
    cmd.grabCurrentTarget(*m_copy, 0, 0, width, height);
    KRRhiShaderProgram& program = *m_program->program;
    program.setInt("screenTexture", 0);
    program.bindTexture("screenTexture", m_copy.get());
    program.setVec2("sourceSize", sourceSize(width, height));
    program.setVec2("invFrameSize", {1.0f / float(width), 1.0f / float(height)});
    KRRhiFullscreenQuad& quad = m_device.fullscreenQuad();
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout = quad.layout;
    desc.fixedFunction = replaceFrameState();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.setVertexBuffer(0, *quad.buffer);
    cmd.draw(quad.vertexCount, 1, 0);
}
