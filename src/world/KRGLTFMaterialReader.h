// Makes the material records of one glTF document and decodes each texture once per colour
// space, so that an image used as sRGB base colour and as linear metallic-roughness data gets
// one copy of each.
#pragma once
#include "world/KRGLTFModelData.h"

#include <tiny_gltf.h>

#include <map>
#include <memory>
#include <utility>

class KRGLTFMaterialReader {
public:
    explicit KRGLTFMaterialReader(const tinygltf::Model& document) : m_document(document) {}

    // The material record, or none for an index outside the material list.
    std::shared_ptr<KRGLTFMaterialData> load(int index);

private:
    std::shared_ptr<const KRGLTFTextureImage> loadTexture(int index, bool srgb);
    void readExtras(const tinygltf::Value& extras, KRGLTFMaterialData& material) const;
    void readExtensions(const tinygltf::ExtensionMap& extensions, KRGLTFMaterialData& material) const;

    const tinygltf::Model& m_document;
    std::map<std::pair<int, bool>, std::shared_ptr<const KRGLTFTextureImage>> m_textureCache;
};
