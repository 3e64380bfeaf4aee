#include "main/KRDebugOverlayFeed.h"

#include "ai/KRRaycastSceneVisualizer.h"
#include "main/KRProcessRecord.h"
#include "main/KRSessionRecord.h"
#include "platform/DebugConfig.h"
#include "platform/KRInputFrame.h"
#include "platform/KRProfiler.h"
#include "platform/shell/KRDebugVisualization.h"
#include "platform/shell/LocalVideoManager.h"
#include "platform/window/KRPlatformWindow.h"
#include "render/KRFrameLimiter.h"
#include "render/core/KRViewDistanceManager.h"

#include <algorithm>

KRDebugOverlayFeed::KRDebugOverlayFeed(bool showDebugUI) : showDebugUI(showDebugUI) {}

void KRDebugOverlayFeed::followToggleKey(const KRInputFrame& input, bool debugKeysEnabled)
{
    const bool held = input.keyDown(kToggleKey);
    if (held && !m_toggleKeyHeld && debugKeysEnabled) {
        showDebugUI = !showDebugUI;
    }
    m_toggleKeyHeld = held;
}

namespace {

// The raycast scene visualizer's current snapshot as the snapshot window shows it.
std::optional<KRRaycastSnapshotWindow::View> currentSnapshotView()
{
    const KRRaycastSceneSnapshot* snapshot = KRRaycastSceneVisualizer::getCurrentSnapshot();
    if (snapshot == nullptr) return std::nullopt;
    KRRaycastSnapshotWindow::View view;
    view.characterName = snapshot->characterName;
    view.captureTime = snapshot->captureTime;
    view.position = snapshot->position;
    view.yaw = snapshot->yaw;
    view.pitch = snapshot->pitch;
    view.roll = snapshot->roll;
    view.scale = snapshot->scale;
    view.animationName = snapshot->animationName;
    view.fromFrame = snapshot->frameA;
    view.toFrame = snapshot->frameB;
    view.blend = snapshot->blend;
    view.bodyBend = snapshot->bodyBend;
    view.pitchBend = snapshot->pitchBend;
    view.rayOrigin = snapshot->rayOrigin;
    view.rayDirection = snapshot->rayDirection;
    view.maxDistance = snapshot->maxDistance;
    snapshot->getRayInLocalSpace(view.localOrigin, view.localDirection);
    view.hit = snapshot->hasHit;
    view.worldHit = snapshot->worldHit;
    view.localHit = snapshot->localHit;
    view.normal = snapshot->normal;
    view.distance = snapshot->distance;
    view.faceIndex = snapshot->faceIndex;
    view.faceFlags = snapshot->flags;
    view.debugString = snapshot->toDebugString();
    return view;
}

const KRRaycastSnapshotWindow::Source& raycastSnapshotSource()
{
    static const KRRaycastSnapshotWindow::Source source{currentSnapshotView, KRRaycastSceneVisualizer::clearSnapshots};
    return source;
}

} // namespace

DebugUIContext KRDebugOverlayFeed::context(const KRProcessRecord& process, const KRSessionRecord& session, double now,
                                           double dt)
{
    DebugUIContext context;
    if (process.frameLimiter) {
        context.fps = process.frameLimiter->framesInLastSecond();
        context.targetFps = std::max(process.frameLimiter->cap(), 0);
        context.limiterWaitMs = process.frameLimiter->lastWaitMs();
    }
    context.now = now;
    context.deltaTime = dt;
    if (process.video && process.video->window) {
        context.screenWidth = process.video->window->framebufferSize().width;
    }
    context.map = session.map.get();
    context.mapResources = session.rsc.get();
    context.creatures = &session.creatures;
    context.recentImpacts = &recentImpacts;
    context.impactMarkers = &visualImpactMarkers;
    context.trophySlots = &trophySlotDebugInfo;
    context.raycastDebug = DebugConfig::getInstance().raycastDebug;
    context.raycastSnapshots = &raycastSnapshotSource();
    KRProfiler& profiler = KRProfiler::GetInstance();
    context.profiler = profiler.isOwnerThread() ? &profiler : nullptr;   // scopes are timed on its thread only
    const KRViewDistanceManager& view = KRViewDistanceManager::instance();
    context.frameBudgetMs = view.frameBudgetMs;
    context.viewDistance = view.effectiveViewDistance;
    context.baseViewDistance = view.baseViewDistance;
    return context;
}

void KRDebugOverlayFeed::frame(const KRProcessRecord& process, const KRSessionRecord& session, double now, double dt,
                               bool inImGuiFrame)
{
    if (process.video && process.video->window) {
        followToggleKey(process.video->window->input(), DebugConfig::getInstance().debugKeys);
    }
    updateImpactMarkers(now);
    updateTraceLines(now);
    if (DebugConfig::getInstance().footContactDebug) {
        updateFootContactDebug(now);
    }
    if (showDebugUI && inImGuiFrame) {
        m_renderer.render(context(process, session, now, dt));
    }
}
