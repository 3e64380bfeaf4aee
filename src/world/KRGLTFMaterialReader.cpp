#include "world/KRGLTFMaterialReader.h"

#include <iostream>

namespace {

KRGLTFAlphaMode alphaModeOf(const std::string& text)
{
    if (text == "MASK") {
        return KRGLTFAlphaMode::Mask;
    }
    return text == "BLEND" ? KRGLTFAlphaMode::Blend : KRGLTFAlphaMode::Opaque;
}

bool isNumber(const tinygltf::Value& value)
{
    return value.IsInt() || value.IsReal();
}

bool validImage(const tinygltf::Image& image)
{
    if (image.width <= 0 || image.height <= 0 || image.component <= 0 || image.bits != 8) {
        return false;
    }
    const std::size_t needed =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * image.component;
    return !image.image.empty() && image.image.size() >= needed;
}

} // namespace

std::shared_ptr<KRGLTFMaterialData> KRGLTFMaterialReader::load(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_document.materials.size()) {
        return nullptr;
    }
    const tinygltf::Material& source = m_document.materials[static_cast<std::size_t>(index)];
    auto material = std::make_shared<KRGLTFMaterialData>();
    material->name = source.name;
    std::cout << "[KRGLTFLoader] Loading material '" << source.name << "' alphaMode=" << source.alphaMode
              << " doubleSided=" << (source.doubleSided ? "true" : "false") << '\n';
    const tinygltf::PbrMetallicRoughness& pbr = source.pbrMetallicRoughness;
    if (pbr.baseColorFactor.size() >= 4) {
        material->baseColorFactor = glm::vec4(pbr.baseColorFactor[0], pbr.baseColorFactor[1],
                                              pbr.baseColorFactor[2], pbr.baseColorFactor[3]);
    }
    material->baseColorTexture = loadTexture(pbr.baseColorTexture.index, true);
    material->metallicFactor = static_cast<float>(pbr.metallicFactor);
    material->roughnessFactor = static_cast<float>(pbr.roughnessFactor);
    material->metallicRoughnessTexture = loadTexture(pbr.metallicRoughnessTexture.index, false);
    std::cout << "  PBR: metallic=" << material->metallicFactor << " roughness=" << material->roughnessFactor
              << " hasBaseColorTex=" << (material->baseColorTexture ? 1 : 0)
              << " hasMetalRoughTex=" << (material->metallicRoughnessTexture ? 1 : 0) << '\n';
    material->normalTexture = loadTexture(source.normalTexture.index, false);
    if (material->normalTexture) {
        material->normalScale = static_cast<float>(source.normalTexture.scale);
    }
    material->occlusionTexture = loadTexture(source.occlusionTexture.index, false);
    if (material->occlusionTexture) {
        material->occlusionStrength = static_cast<float>(source.occlusionTexture.strength);
    }
    if (source.emissiveFactor.size() >= 3) {
        material->emissiveFactor =
            glm::vec3(source.emissiveFactor[0], source.emissiveFactor[1], source.emissiveFactor[2]);
    }
    material->emissiveTexture = loadTexture(source.emissiveTexture.index, true);
    material->alphaMode = alphaModeOf(source.alphaMode);
    material->alphaCutoff = static_cast<float>(source.alphaCutoff);
    material->doubleSided = source.doubleSided;
    readExtras(source.extras, *material);
    readExtensions(source.extensions, *material);
    return material;
}

std::shared_ptr<const KRGLTFTextureImage> KRGLTFMaterialReader::loadTexture(int index, bool srgb)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_document.textures.size()) {
        return nullptr;
    }
    const int source = m_document.textures[static_cast<std::size_t>(index)].source;
    if (source < 0 || static_cast<std::size_t>(source) >= m_document.images.size()) {
        return nullptr;
    }
    const auto key = std::make_pair(index, srgb);
    if (const auto cached = m_textureCache.find(key); cached != m_textureCache.end()) {
        return cached->second;
    }
    const tinygltf::Image& image = m_document.images[static_cast<std::size_t>(source)];
    if (!validImage(image)) {
        std::cout << "[KRGLTFLoader] Empty or invalid image for texture " << index << '\n';
        return nullptr;
    }
    auto texture = std::make_shared<KRGLTFTextureImage>();
    texture->textureIndex = index;
    texture->pixels = image.image;
    texture->width = image.width;
    texture->height = image.height;
    texture->channels = image.component;
    texture->srgb = srgb;
    m_textureCache.emplace(key, texture);
    return texture;
}

void KRGLTFMaterialReader::readExtras(const tinygltf::Value& extras, KRGLTFMaterialData& material) const
{
    if (!extras.IsObject()) {
        return;
    }
    const std::pair<const char*, float KRGLTFMaterialData::*> settings[] = {
        {"worldMapped", &KRGLTFMaterialData::worldMapped},
        {"triplanar", &KRGLTFMaterialData::triplanar},
        {"trimMapped", &KRGLTFMaterialData::trimMapped},
        {"lodBias", &KRGLTFMaterialData::lodBias},
    };
    for (const auto& [key, field] : settings) {
        if (extras.Has(key) && isNumber(extras.Get(key))) {
            material.*field = static_cast<float>(extras.Get(key).GetNumberAsDouble());
        }
    }
}

void KRGLTFMaterialReader::readExtensions(const tinygltf::ExtensionMap& extensions,
                                          KRGLTFMaterialData& material) const
{
    if (const auto found = extensions.find("KHR_materials_transmission"); found != extensions.end()) {
        const tinygltf::Value& transmission = found->second;
        if (transmission.IsObject() && transmission.Has("transmissionFactor") &&
            isNumber(transmission.Get("transmissionFactor"))) {
            material.transmissionFactor =
                static_cast<float>(transmission.Get("transmissionFactor").GetNumberAsDouble());
            if (material.transmissionFactor > 0.0f && material.alphaMode == KRGLTFAlphaMode::Opaque) {
                material.alphaMode = KRGLTFAlphaMode::Blend;
            }
            std::cout << "  Transmission: factor=" << material.transmissionFactor << '\n';
        }
    }
    if (const auto found = extensions.find("KHR_materials_volume"); found != extensions.end()) {
        const tinygltf::Value& volume = found->second;
        if (!volume.IsObject() || !volume.Has("attenuationColor")) {
            return;
        }
        const tinygltf::Value& colour = volume.Get("attenuationColor");
        if (!colour.IsArray() || colour.ArrayLen() < 3 || !isNumber(colour.Get(0)) || !isNumber(colour.Get(1)) ||
            !isNumber(colour.Get(2))) {
            return;
        }
        material.attenuationColor = glm::vec3(colour.Get(0).GetNumberAsDouble(), colour.Get(1).GetNumberAsDouble(),
                                              colour.Get(2).GetNumberAsDouble());
        std::cout << "  Volume: attenuationColor=(" << material.attenuationColor.r << ", "
                  << material.attenuationColor.g << ", " << material.attenuationColor.b << ")\n";
    }
}
