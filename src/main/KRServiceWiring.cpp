#include "main/KRServiceWiring.h"

#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRRaycastSceneVisualizer.h"
#include "ai/KRThreadPool.h"
#include "main/KRServiceSeams.h"
#include "platform/shell/KRDebugVisualization.h"
#include "render/KRMapRayScene.h"
#include "render/core/KRPBRMaterial.h"
#include "world/core/KRGeometry.h"

void KRServiceWiring::install(KRServiceSeams& services)
{
    services.aiWorkerCount = [] { return getAIThreadPool().workerCount(); };
    services.aiParallelFor = [](std::size_t count, const KRServiceSeams::Body& body) {
        getAIThreadPool().parallelFor(count, [&body](std::size_t index) { body(index); });
    };
    KRMapRayScene::install();
    KRRaycastSceneVisualizer::setRayListener(setRaycastRayInfo);   // traced shots show in the overlay
    KRMapRayScene::setPoseRunner([](std::size_t count, const std::function<void(std::size_t)>& body) {
        getAIThreadPool().parallelFor(count, [&body](std::size_t index) { body(index); });
    });
    services.clearAIDeferredAudio = [] { clearAIDeferredAudioQueue(); };
    services.shutdownAIPool = [] { shutdownAIThreadPool(); };
    services.clearGeometryCaches = [] { KRGeometry::clearAllCaches(); };
    services.setGeometryShaderDevice = [](KRRhiDevice* device) { KRGeometry::setShaderDevice(device); };
    services.setPBRShaders = [](KRRhiDevice* device, const std::string& shaderFolder) {
        KRPBRMaterial::setShaderDevice(device);
        KRPBRMaterial::setShaderBasePath(shaderFolder);
    };
    services.releasePBRShaders = [] {
        KRPBRMaterial::releaseShaders();
        KRPBRMaterial::setShaderDevice(nullptr);
    };
}
