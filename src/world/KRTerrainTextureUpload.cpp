#include "world/KRTerrainTextureUpload.h"

#include "rhi/KRRhiDevice.h"

KRRhiTextureDesc KRTerrainTextureUpload::describe(const KRTerrainTextureSpec& spec)
{
    KRRhiTextureDesc desc;
    desc.kind = (spec.arrayed || spec.layers > 1) ? KRRhiTexture2DArray : KRRhiTexture2D;
    desc.format = spec.format;
    desc.width = spec.width;
    desc.height = spec.height;
    desc.depth = spec.layers;
    desc.mipLevels = spec.fullMipChain ? 0 : 1;
    desc.samples = 1;
    desc.usage = KRRhiUsageSampled;
    const int filter = spec.linear ? 1 : 0;
    desc.sampler.minFilter = filter;
    desc.sampler.magFilter = filter;
    desc.sampler.mipFilter = spec.fullMipChain ? 2 : 0;
    const int wrap = spec.repeat ? 0 : 1;
    desc.sampler.wrapS = wrap;
    desc.sampler.wrapT = wrap;
    desc.sampler.wrapR = wrap;
    desc.sampler.maxAnisotropy = 1.0f;
    desc.sampler.compare = false;
    desc.sampler.maxLevel = -1;
    return desc;
}

std::unique_ptr<KRRhiTexture> KRTerrainTextureUpload::create(KRRhiDevice& device, const KRTerrainTextureSpec& spec,
                                                             const void* data, std::size_t bytes)
{
    std::unique_ptr<KRRhiTexture> texture = device.createTexture(describe(spec), spec.label);
    if (texture && data) {
        texture->upload(0, 0, data, bytes);
        if (spec.fullMipChain) {
            texture->generateMips();
        }
    }
    return texture;
}
