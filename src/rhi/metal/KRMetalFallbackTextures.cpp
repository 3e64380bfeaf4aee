#include "rhi/metal/KRMetalFallbackTextures.h"

#include <array>
#include <cstdint>

#include "rhi/metal/KRMetalDevice.h"

namespace {

KRMtlTextureType fallbackType(const std::string& dimension, bool arrayed)
{
    if (dimension == "Cube")
        return arrayed ? KRMtlTextureType::TypeCubeArray : KRMtlTextureType::TypeCube;
    if (dimension == "3D")
        return KRMtlTextureType::Type3D;
    return arrayed ? KRMtlTextureType::Type2DArray : KRMtlTextureType::Type2D;
}

KRMtlPixelFormat fallbackFormat(bool depth, const std::string& component)
{
    if (depth)
        return KRMtlPixelFormat::Depth32Float;
    if (component == "int")
        return KRMtlPixelFormat::RGBA8Sint;
    if (component == "uint")
        return KRMtlPixelFormat::RGBA8Uint;
    return KRMtlPixelFormat::RGBA8Unorm;
}

} // namespace

std::string KRMetalFallbackTextures::key(const std::string& dimension, bool arrayed, bool depth, const std::string& component)
{
    return dimension + (arrayed ? "[]" : "") + (depth ? " depth" : "") + " " + component;
}

const std::shared_ptr<KRMtlTexture>& KRMetalFallbackTextures::standIn(const std::string& dimension, bool arrayed, bool depth,
                                                                      const std::string& component)
{
    const std::string name = key(dimension, arrayed, depth, component);
    auto found = m_textures.find(name);
    if (found != m_textures.end())
        return found->second;
    return m_textures.emplace(name, make(name, dimension, arrayed, depth, component)).first->second;
}

std::shared_ptr<KRMtlTexture> KRMetalFallbackTextures::make(const std::string& key, const std::string& dimension, bool arrayed,
                                                            bool depth, const std::string& component)
{
    KRMtlTextureDescriptor descriptor;
    descriptor.type = fallbackType(dimension, arrayed);
    descriptor.pixelFormat = fallbackFormat(depth, component);
    descriptor.storage = depth ? KRMtlStorageMode::Private : KRMtlStorageMode::Shared;
    descriptor.usage = depth ? KRMtlUsageShaderRead | KRMtlUsageRenderTarget : KRMtlUsageShaderRead;
    auto texture = m_owner.mtl().newTexture(descriptor);
    if (!texture)
        return nullptr;
    texture->setLabel("Stand-in " + key);
    const bool cube = descriptor.type == KRMtlTextureType::TypeCube || descriptor.type == KRMtlTextureType::TypeCubeArray;
    const int slices = cube ? 6 : 1;
    if (depth) {
        clearDepth(texture, slices);
        return texture;
    }
    static constexpr std::array<std::uint8_t, 4> zeros{};
    for (int slice = 0; slice < slices; ++slice)
        texture->replaceRegion({}, {}, 0, slice, zeros.data(), zeros.size(), zeros.size());
    return texture;
}

void KRMetalFallbackTextures::clearDepth(const std::shared_ptr<KRMtlTexture>& texture, int slices)
{
    auto commands = m_owner.queue().commandBuffer(false);
    commands->setLabel("Stand-in clear");
    for (int slice = 0; slice < slices; ++slice) {
        KRMtlRenderPassDescriptor pass;
        pass.depth.texture = texture;
        pass.depth.slice = slice;
        pass.depth.loadAction = KRMtlLoadAction::Clear;
        pass.depth.clearDepth = 0.0;
        pass.depth.storeAction = KRMtlStoreAction::Store;
        commands->renderCommandEncoder(pass)->endEncoding();
    }
    commands->commit();
}
