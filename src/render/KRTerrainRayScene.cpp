#include "render/KRTerrainRayScene.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> g_nextRaySceneGeneration{1};

} // namespace

KRTerrainRayScene::KRTerrainRayScene() : generation(g_nextRaySceneGeneration.fetch_add(1)) {}

KRTerrainRayScene::~KRTerrainRayScene() = default;

void KRTerrainRayScene::bindTo(ShaderProgram& program) const
{
    if (!scene || !cutoutRecords || !alphaMasks) {
        return;
    }
    KRRhiShaderProgram& p = *program.program;
    p.bindAccelerationStructure("uScene", scene.get());
    p.bindStorageBuffer("RayCutouts", cutoutRecords.get());
    p.bindTexture("uRayAlphaMasks", alphaMasks.get());
    if (modelColours) {
        p.bindTexture("uRayColours", modelColours.get());
    }
    p.setBool("rayTracedShadows", true);
    if (creatureScene) {
        p.bindAccelerationStructure("uCreatures", creatureScene.get());
        p.setBool("rayCreatures", true);
    }
}
