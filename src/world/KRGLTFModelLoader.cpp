#include "world/KRGLTFModelLoader.h"

#include "legacy/KRTextureRGBA.h"
#include "render/core/KRPBRMaterial.h"


std::shared_ptr<KRGLTFModel> KRGLTFModelLoader::load(const std::filesystem::path& path)
{
    std::shared_ptr<KRGLTFModel> model = load(path, 1.0f);
    if (model && model->nodeTree().animations().empty()) {
        model->normalizeVertices();
    }
    return model;
}

std::shared_ptr<KRGLTFModel> KRGLTFModelLoader::load(const std::filesystem::path& path, float scale)
{
    const std::shared_ptr<KRGLTFModelData> data = m_reader.load(path, scale);
    return data ? build(*data) : nullptr;
}

std::shared_ptr<KRGLTFModel> KRGLTFModelLoader::build(KRGLTFModelData& data)
{
    m_textures.clear();
    auto model = std::make_shared<KRGLTFModel>(data.name);
    for (KRGLTFMeshData& source : data.meshes) {
        auto mesh = std::make_shared<KRGLTFMesh>(m_device, std::move(source.vertices), std::move(source.indices),
                                                 material(*source.material), std::move(source.tangents));
        mesh->setNodes(source.sourceNode, source.animatedNode);
        for (KRGLTFMorphTarget& target : source.morphTargets) {
            mesh->addMorphTarget(std::move(target));
        }
        model->addMesh(std::move(mesh));
    }
    model->setNodeTree(KRGLTFNodeTree(std::move(data.nodes), std::move(data.rootNodes), std::move(data.animations)));
    m_textures.clear();
    return model;
}

std::shared_ptr<KRPBRMaterial> KRGLTFModelLoader::material(const KRGLTFMaterialData& data)
{
    auto material = std::make_shared<KRPBRMaterial>(data.name);
    material->setBaseColorFactor(data.baseColorFactor);
    material->setMetallicFactor(data.metallicFactor);
    material->setRoughnessFactor(data.roughnessFactor);
    material->setNormalScale(data.normalScale);
    material->setOcclusionStrength(data.occlusionStrength);
    material->setEmissiveFactor(data.emissiveFactor);
    material->setBaseColorTexture(texture(data.baseColorTexture));
    material->setMetallicRoughnessTexture(texture(data.metallicRoughnessTexture));
    material->setNormalTexture(texture(data.normalTexture));
    material->setOcclusionTexture(texture(data.occlusionTexture));
    material->setEmissiveTexture(texture(data.emissiveTexture));
    material->setAlphaMode(static_cast<KRPBRMaterial::AlphaMode>(data.alphaMode));
    material->setAlphaCutoff(data.alphaCutoff);
    material->setDoubleSided(data.doubleSided);
    material->setWorldMapped(data.worldMapped);
    material->setTriplanar(data.triplanar);
    material->setTrimMapped(data.trimMapped);
    material->setLodBias(data.lodBias);
    material->setAttenuationColor(data.attenuationColor);
    material->setTransmissionFactor(data.transmissionFactor);
    return material;
}

std::shared_ptr<KRTextureRGBA> KRGLTFModelLoader::texture(const std::shared_ptr<const KRGLTFTextureImage>& image)
{
    if (!image) {
        return nullptr;
    }
    std::shared_ptr<KRTextureRGBA>& made = m_textures[image.get()];
    if (!made) {
        made = std::make_shared<KRTextureRGBA>(m_device, image->pixels, image->width, image->height, image->channels,
                                               image->srgb);
    }
    return made;
}
