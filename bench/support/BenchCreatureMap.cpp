#include "support/BenchCreatureMap.h"

#include "ai/KRClassicAIController.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "world/core/KRGeometry.h"

using krtest::CreatureTestWorld;

BenchCreatureMap::BenchCreatureMap() : world(folder.path())
{
    KRGeometry::setShaderDevice(&device);
    KRSimpleGeometry::setShaderDevice(&device);
    KRTexture::setDevice(&device);
    const auto path = world.writeMap(CreatureTestWorld::Map::Flat);
    modelFile = world.writeModel().string();
    model = std::make_shared<V2CarFile>(modelFile);
    const KRMapType type = CreatureTestWorld::mapType(CreatureTestWorld::Map::Flat);
    resources = std::make_shared<V2MapRscFile>(device, type, CreatureTestWorld::rscPathOf(path).string(),
                                               folder.path().string());
    map = std::make_shared<V2MapFile>(type, path.string(), resources, false);
}

BenchCreatureMap::~BenchCreatureMap()
{
    KRClassicAIController::s_geoTemplateCache.clear();
    KRGeometry::clearAllCaches();
    KRTexture::setDevice(nullptr);
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRGeometry::setShaderDevice(nullptr);
}
