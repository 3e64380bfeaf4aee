#include "render/core/KRTerrainRayScene.h"

#include <atomic>

namespace {

KRTerrainRayScene::Factory& installedFactory()
{
    static KRTerrainRayScene::Factory factory;
    return factory;
}

std::uint64_t nextGeneration()
{
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1);
}

} // namespace

KRTerrainRayScene::KRTerrainRayScene() : generation(nextGeneration()) {}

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

void KRTerrainRayScene::updateCreatures(const std::vector<CreatureCaster>&, const glm::vec3&, float) {}
