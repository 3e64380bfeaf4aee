// Loads glTF files (through KRGLTFLoader) into models on a device: every mesh's buffers, its PBR
// material with its textures (one GPU texture per decoded image), the node tree and animations.
#pragma once
#include "world/KRGLTFLoader.h"
#include "world/KRGLTFModel.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>

class KRPBRMaterial;
class KRRhiDevice;
class KRTextureRGBA;

class KRGLTFModelLoader {
public:
    explicit KRGLTFModelLoader(KRRhiDevice& device) : m_device(device) {}

    // load(path, 1), then centred with its largest extent 1 unless the model has node animations.
    std::shared_ptr<KRGLTFModel> load(const std::filesystem::path& path);
    // None on failure, with the reason in getLastError().
    std::shared_ptr<KRGLTFModel> load(const std::filesystem::path& path, float scale);
    // The model of records already read.
    std::shared_ptr<KRGLTFModel> build(KRGLTFModelData& data);

    const std::string& getLastError() const { return m_reader.getLastError(); }
    const KRGLTFLoader& reader() const { return m_reader; }

private:
    std::shared_ptr<KRPBRMaterial> material(const KRGLTFMaterialData& data);
    std::shared_ptr<KRTextureRGBA> texture(const std::shared_ptr<const KRGLTFTextureImage>& image);

    KRRhiDevice& m_device;
    KRGLTFLoader m_reader;
    std::map<const KRGLTFTextureImage*, std::shared_ptr<KRTextureRGBA>> m_textures; // of the current build
};
