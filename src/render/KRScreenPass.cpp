#include "render/KRScreenPass.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

KRScreenPass::Target KRScreenPass::makeColourTarget(KRRhiDevice& device, int width, int height, KRRhiFormat format,
                                                    bool linear, const char* label)
{
    KRRhiTextureDesc desc;
    desc.format = format;
    desc.width = width;
    desc.height = height;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.minFilter = linear ? 1 : 0;
    desc.sampler.magFilter = linear ? 1 : 0;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = 1;
    desc.sampler.wrapT = 1;
    Target made;
    made.texture = device.createTexture(desc, label);
    if (!made.texture) {
        return made;
    }
    made.texture->upload(0, 0, nullptr, KRRhiMipSizeBytes(format, width, height));
    KRRhiRenderTargetDesc target;
    target.color[0].texture = made.texture.get();
    target.colorCount = 1;
    made.target = device.createRenderTarget(target, label);
    return made;
}

void KRScreenPass::beginCleared(KRRhiDevice& device, KRRhiRenderTarget* target, int colourAttachments, const char* label)
{
    KRRhiPassDesc pass;
    pass.target = target;
    for (int i = 0; i < colourAttachments; ++i) {
        pass.color[static_cast<std::size_t>(i)].load = KRRhiLoadClear;
    }
    pass.label = label;
    device.cmd().beginPass(pass);
}

void KRScreenPass::drawQuad(KRRhiDevice& device, ShaderProgram& program)
{
    KRRhiFullscreenQuad& quad = device.fullscreenQuad();
    KRRhiFixedFunction state;
    state.depth = {false, false, KRRhiCompare::Less};
    state.cull = 0;
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = quad.layout;
    desc.topology = KRRhiTopology::Triangles;
    desc.fixedFunction = state;
    KRRhiCommandList& cmd = device.cmd();
    cmd.setPipeline(device.pipeline(desc));
    cmd.setVertexBuffer(0, *quad.buffer);
    cmd.draw(quad.vertexCount, 1, 0);
}
