// The HD folder's files for the world objects: replacement skins with their companion maps
// ("OBJ000.png", "OBJ000_normal.dds", …) and foliage weight images ("OBJ000_weights.png").
#include "legacy/assets/V2MapRscFile.h"

#include "legacy/KRTexture.h"
#include "platform/KRLogger.h"
#include "world/core/KRWorldModel.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>

#include <stb_image.h>

namespace {

std::string objectName(std::size_t model, const char* suffix)
{
    char name[48];
    std::snprintf(name, sizeof name, "OBJ%03zu%s", model, suffix);
    return name;
}

// The first of the name's files with one of the extensions, in that order; empty when none.
std::string firstExisting(const std::string& folder, const std::string& name,
                          std::initializer_list<const char*> extensions)
{
    for (const char* extension : extensions) {
        const std::filesystem::path path = std::filesystem::path(folder) / (name + extension);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            return path.string();
        }
    }
    return {};
}

std::string firstImage(const std::string& folder, const std::string& name)
{
    return firstExisting(folder, name, {".png", ".PNG", ".dds", ".DDS"});
}

bool folderExists(const std::string& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

} // namespace

void V2MapRscFile::attachHDObjectTextures()
{
    if (!folderExists(m_hdFolder) || m_worldModels.empty()) {
        return;
    }
    std::size_t attached = 0;
    for (std::size_t index = 0; index < m_worldModels.size(); ++index) {
        KRWorldModel* model = m_worldModels[index].get();
        const std::string albedo = firstImage(m_hdFolder, objectName(index, ""));
        if (!model || !model->skin() || albedo.empty()) {
            continue;
        }
        KRTexture& skin = *model->skin();
        skin.sidecarPaths.hd = albedo;
        skin.sidecarPaths.normal = firstImage(m_hdFolder, objectName(index, "_normal"));
        skin.sidecarPaths.material = firstImage(m_hdFolder, objectName(index, "_material"));
        if (KRTexture::s_hdSurfaceMaterials) {
            skin.applySidecars();
        }
        ++attached;
    }
    krConsoleLine() << "[V2MapRscFile] HD objects: " << attached << " of " << m_worldModels.size() << " models from "
              << m_hdFolder << (KRTexture::s_hdSurfaceMaterials ? "" : " (inactive: HD Surface Materials is off)")
              << "\n";
}

void V2MapRscFile::attachFoliageWeights()
{
    if (!folderExists(m_hdFolder)) {
        return;
    }
    std::size_t weighted = 0;
    for (std::size_t index = 0; index < m_worldModels.size(); ++index) {
        KRWorldModel* model = m_worldModels[index].get();
        const std::string path = firstExisting(m_hdFolder, objectName(index, "_weights"), {".png", ".PNG"});
        if (!model || path.empty()) {
            continue;
        }
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
        if (!pixels) {
            krConsoleLine() << "[V2MapRscFile] Foliage weights " << path << " could not be read\n";
            continue;
        }
        const int painted = model->applyFoliageWeights(pixels, width, height);
        stbi_image_free(pixels);
        krConsoleLine() << "[V2MapRscFile] Foliage weights: object " << index << ", " << painted << " vertices painted\n";
        ++weighted;
    }
    if (weighted > 0) {
        krConsoleLine() << "[V2MapRscFile] Foliage weights on " << weighted << " model(s) from " << m_hdFolder << "\n";
    }
}
