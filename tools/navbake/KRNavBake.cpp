#include "KRNavBake.h"

#include "ai/KRNavData.h"
#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "legacy/KRTexture.h"
#include "rhi/null/KRRhiNullDevice.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace {

struct MapLayout {
    KRMapType type;
    bool wideObjects;
};

// The layout whose file size the map has.
std::optional<MapLayout> layoutOfSize(std::uintmax_t size)
{
    if (size == V2MapFile::v1FileSize()) {
        return MapLayout{KRMapType::V1, false};
    }
    for (const KRMapType type : {KRMapType::Small, KRMapType::Medium, KRMapType::V2, KRMapType::Mega, KRMapType::Mega2x}) {
        if (size == V2MapFile::narrowFileSize(type)) {
            return MapLayout{type, false};
        }
        if (size == V2MapFile::wideFileSize(type)) {
            return MapLayout{type, true};
        }
    }
    return std::nullopt;
}

} // namespace

std::string KRNavBake::defaultOutput(const std::string& mapPath)
{
    return std::filesystem::path(mapPath).replace_extension(".navdata").string();
}

std::string KRNavBake::bake(const std::string& mapPath, const std::string& rscPath, const std::string& outPath)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(mapPath, error);
    const std::optional<MapLayout> layout = error ? std::nullopt : layoutOfSize(size);
    if (!layout) {
        return "no map layout has the size of " + mapPath;
    }
    V2MapRscFile::s_buildImages = false;
    KRRhiNullDevice device{KRRhiDeviceDesc{}};
    KRTexture::setDevice(&device);
    std::shared_ptr<V2MapRscFile> rsc;
    std::shared_ptr<V2MapFile> map;
    try {
        const std::string folder = std::filesystem::path(rscPath).parent_path().string();
        rsc = std::make_shared<V2MapRscFile>(device, layout->type, rscPath, folder);
        map = std::make_shared<V2MapFile>(layout->type, mapPath, rsc, layout->wideObjects);
    } catch (const std::exception& failure) {
        return failure.what();
    }
    KRNavData grid;
    grid.progressCallback = [](int stage, const std::string& name, float fraction) {
        if (fraction == 0.0f) {
            std::cout << "[NavBake] Stage " << stage << ": " << name << "\n";
        }
    };
    grid.generate(map, rsc, 2, 35.0f, true, 4.0f);
    grid.runComprehensivePhases();
    if (!grid.save(outPath)) {
        return "cannot write " + outPath;
    }
    return {};
}
