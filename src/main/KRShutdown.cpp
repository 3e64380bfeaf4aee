#include "main/KRShutdown.h"

#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "audio/LocalAudioManager.h"
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "menus/KRMenuSystem.h"
#include "mods/KRModLoader.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRLogger.h"
#include "platform/shell/LocalVideoManager.h"
#include "render/KRFrameLimiter.h"
#include "resources/PathResolver.h"
#include "rhi/KRRhiDevice.h"
#include "world/KRTerrainModificationSystem.h"

void KRShutdown::orderedShutdown(KRProcessRecord& process, KRSessionRecord& session)
{
    runPhases(process, session);
    session.tearDown();
    finalCleanup(process);
}

void KRShutdown::finalCleanup(KRProcessRecord& process)
{
    releaseInterface(process);
    std::cout << "[Shutdown] Clean exit - returning from main()." << std::endl;
    std::fflush(stdout);
    std::_Exit(0);
}

void KRShutdown::runPhases(KRProcessRecord& process, KRSessionRecord& session)
{
    std::cout << "[Shutdown] Beginning ordered shutdown sequence...\n"
              << "[Shutdown] Phase 1: Stopping network and async systems...\n";
    stopAsyncWork(process);
    std::cout << "[Shutdown] Phase 2: Cleaning up AI and characters...\n";
    std::cout << "[Shutdown] Phase 3: Cleaning up game systems...\n";
    std::cout << "[Shutdown] Phase 4: Releasing terrain and map resources...\n";
    releaseMap(process, session);
    std::cout << "[Shutdown] Phase 5: Shutting down audio...\n";
    if (process.audio) {
        process.audio->stopAllAudio();
        process.audio->unbind();
    }
    std::cout << "[Shutdown] Ordered shutdown complete, exiting main loop.\n";
}

void KRShutdown::stopAsyncWork(KRProcessRecord& process)
{
    KRCrashReporter::instance().stopWatchdog();
    KRCrashReporter::breadcrumb("SHUTDOWN", "Beginning shutdown sequence");
    process.services.clearAIDeferredAudio();
    process.services.shutdownAIPool();
}

void KRShutdown::releaseMap(KRProcessRecord& process, KRSessionRecord& session)
{
    process.gameModeModSystem.reset();
    if (process.deferredCleanupPending) {
        process.deferredModSystem.reset();
        process.deferredCleanupPending = false;
    }
    session.rsc.reset();
    session.map.reset();
    process.services.clearGeometryCaches();
}

void KRShutdown::releaseInterface(KRProcessRecord& process)
{
    std::cout << "[Shutdown] Final cleanup phase...\n";
    KRCrashReporter::instance().stopWatchdog();
    process.services.clearAIDeferredAudio();
    process.services.shutdownAIPool();
    process.services.clearGeometryCaches();
    process.imgui.reset();
    if (process.imguiContext) {
        ImGui::DestroyContext();
        process.imguiContext = false;
    }
    process.menu.reset();
    std::cout << "[Shutdown] Releasing static GPU resources...\n";
    process.services.releasePBRShaders();
    process.services.setGeometryShaderDevice(nullptr);
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRTexture::setDevice(nullptr);
    std::cout << "[Shutdown] Destroying audio manager...\n";
    process.audio.reset();
    std::cout << "[Shutdown] Destroying video manager...\n";
    std::fflush(stdout);
    process.video.reset();
    KRLogger::instance().shutdown();
}

void KRShutdown::releaseProcess(KRProcessRecord& process)
{
    process.frameLimiter.reset();
    process.menu.reset();
    process.imgui.reset();
    if (process.imguiContext) {
        ImGui::DestroyContext();
        process.imguiContext = false;
    }
    process.audio.reset();
    process.services.releasePBRShaders();
    process.services.setGeometryShaderDevice(nullptr);
    KRSimpleGeometry::setShaderDevice(nullptr);
    KRTexture::setDevice(nullptr);
    process.video.reset();
    process.pathResolver.reset();
    process.modLoader.reset();
}
