#include "render/core/KRTerrainRayScene.h"

namespace {

KRTerrainRayScene::Factory& installedFactory()
{
    static KRTerrainRayScene::Factory factory;
    return factory;
}

} // namespace

void KRTerrainRayScene::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

std::unique_ptr<KRTerrainRayScene> KRTerrainRayScene::create(KRRhiDevice& device, const std::vector<Chunk>& chunks,
                                                             const V2MapRscFile* resources)
{
    const Factory& factory = installedFactory();
    return factory ? factory(device, chunks, resources) : nullptr;
}
