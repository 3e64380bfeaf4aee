#include "legacy/KRTerrainHDChains.h"

#include <cstdio>
#include <filesystem>

#include "legacy/KRDDSFile.h"
#include "legacy/KRTexture.h"
#include "platform/KRLogger.h"

namespace KRTerrainHDChains {

namespace {

} // namespace

int mipLevelCount(int side)
{
    int levels = 1;
    for (; side > 1; side /= 2) ++levels;
    return levels;
}

std::string findSidecar(const std::string& folder, int texture, const std::string& suffix)
{
    char name[32];
    std::snprintf(name, sizeof name, "TEX%03d", texture);
    for (const char* extension : {".dds", ".DDS"}) {
        const std::filesystem::path path = std::filesystem::path(folder) / (name + suffix + extension);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return {};
}

bool isSquarePowerOfTwo(std::uint32_t width, std::uint32_t height, std::uint32_t minimum)
{
    return width >= minimum && width == height && width != 0 && (width & (width - 1)) == 0;
}

int loadHDTerrainChains(const std::string& folder, int textureCount, std::vector<std::vector<std::uint8_t>>& chains,
                        std::vector<int>& levelCounts)
{
    chains.assign(static_cast<std::size_t>(std::max(textureCount, 0)), {});
    levelCounts.assign(chains.size(), 0);
    if (folder.empty()) return 0;
    if (!KRTexture::s_hdSurfaceMaterials) {
        krConsoleLine() << "[V2MapRscFile] HD terrain textures at " << folder << " not used: HD Surface Materials is off\n";
        return 0;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        krConsoleLine() << "[V2MapRscFile] HD terrain folder does not exist: " << folder << "\n";
        return 0;
    }
    std::uint32_t setSize = 0;
    int accepted = 0, shortChains = 0;
    for (int i = 0; i < textureCount; ++i) {
        const std::string path = findSidecar(folder, i, "");
        if (path.empty()) continue;
        const std::string head = "[V2MapRscFile] HD terrain " + std::filesystem::path(path).filename().string();
        KRDDSFile dds;
        std::string why;
        if (!dds.read(path, &why)) {
            krConsoleLine() << head << " skipped: " << why << "\n";
            continue;
        }
        if (dds.fourCC != "DXT1") {
            krConsoleLine() << head << " skipped: terrain array is BC1, file is " << dds.fourCC << "\n";
            continue;
        }
        if (!isSquarePowerOfTwo(dds.width, dds.height, 4)) {
            krConsoleLine() << head << " skipped: " << dds.width << "x" << dds.height << " is not a square power of two\n";
            continue;
        }
        if (setSize != 0 && dds.width != setSize) {
            krConsoleLine() << head << " skipped: " << dds.width << "x" << dds.height << " but the set is " << setSize << "x"
                      << setSize << "\n";
            continue;
        }
        setSize = dds.width;
        const int levels = dds.levels();
        std::vector<std::uint8_t>& chain = chains[i];
        for (int level = 0; level < levels; ++level) {
            const auto data = dds.levelData(level);
            chain.insert(chain.end(), data.begin(), data.end());
        }
        levelCounts[i] = levels;
        ++accepted;
        if (levels < mipLevelCount(static_cast<int>(setSize))) ++shortChains;
    }
    if (accepted == 0) {
        krConsoleLine() << "[V2MapRscFile] No usable HD terrain textures in " << folder << "\n";
        return 0;
    }
    LogStream line = krConsoleLine();
    line << "[V2MapRscFile] HD terrain: " << accepted << " of " << textureCount << " textures from " << folder << " at "
         << setSize << "x" << setSize;
    if (accepted < textureCount) line << " (the rest upscaled from the RSC)";
    if (shortChains > 0) line << "; " << shortChains << " with a mip chain short of 1x1, far mips capped for the whole array";
    line << "\n";
    return static_cast<int>(setSize);
}

} // namespace KRTerrainHDChains
