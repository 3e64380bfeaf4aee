#include "render/KREnvironmentProbePhase.h"

#include "config/KRGameConfiguration.h"
#include "platform/Camera.h"
#include "platform/KRProfiler.h"
#include "render/KREnvironmentProbe.h"
#include "render/KRGpuTimeline.h"
#include "render/KRIBLProcessor.h"

#include <cmath>
#include <filesystem>

KREnvironmentProbePhase::KREnvironmentProbePhase(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KREnvironmentProbePhase::~KREnvironmentProbePhase() = default;

glm::vec2 KREnvironmentProbePhase::quantizeAnchor(const glm::vec3& position)
{
    return {std::round(position.x / kCellSize) * kCellSize, std::round(position.z / kCellSize) * kCellSize};
}

bool KREnvironmentProbePhase::reflectionsOn() const
{
    return m_deps.config && m_deps.config->video.environmentReflections;
}

void KREnvironmentProbePhase::run(const Frame& frame)
{
    if (m_deps.probe) {
        m_deps.probe->advanceBlend(frame.frameTime);
    }
    const bool capturing = m_deps.probe && reflectionsOn() && runCapture(frame);
    runIblStep(capturing);
    feedViewer(frame, capturing);
}

bool KREnvironmentProbePhase::runCapture(const Frame& frame)
{
    KREnvironmentProbe& probe = *m_deps.probe;
    Scene* scene = m_deps.scene ? m_deps.scene() : nullptr;
    if (!probe.isInitialized() || !scene || !frame.camera) {
        return true;
    }
    const glm::vec2 anchor = quantizeAnchor(frame.camera->position);
    if (!m_capturePending) {
        if (probe.nextFace() == 0) {
            startCaptureIfDue(frame, anchor);
        } else {
            // A capture under way follows the camera.
            m_captureAnchor = {anchor.x, frame.camera->position.y, anchor.y};
            m_captureFarDistance = frame.camera->farPlane;
            m_capturePending = true;
        }
    }
    if (m_capturePending) {
        captureFace(frame, *scene);
    }
    return true;
}

void KREnvironmentProbePhase::startCaptureIfDue(const Frame& frame, const glm::vec2& anchor)
{
    const bool moved = !m_hasLastAnchor || anchor != m_lastAnchor;
    const bool stale = !m_deps.probe->hasCaptured() || frame.now - m_lastCaptureCompletion >= kStaleSeconds;
    if (frame.now - m_lastCaptureStart < kMinimumSpacingSeconds || !(stale || moved)) {
        return;
    }
    m_captureAnchor = {anchor.x, frame.camera->position.y, anchor.y};
    m_captureFarDistance = frame.camera->farPlane;
    m_capturePending = true;
    m_lastCaptureStart = frame.now;
}

void KREnvironmentProbePhase::captureFace(const Frame& frame, Scene& scene)
{
    KRProfileScope scope("EnvProbe_Capture");
    KRGpuTimeline::mark("EnvProbe");
    const float farDistance = m_captureFarDistance;
    const bool complete = m_deps.probe->captureNextFace(
        m_captureAnchor, farDistance,
        [&scene, farDistance](const Camera& faceCamera, int) { scene.drawFace(faceCamera, farDistance); });
    scene.restoreView(*frame.camera);
    if (!complete) {
        return;
    }
    m_iblPending = true;
    m_lastAnchor = quantizeAnchor(m_captureAnchor);
    m_hasLastAnchor = true;
    m_lastCaptureCompletion = frame.now;
    m_capturePending = false;
}

void KREnvironmentProbePhase::runIblStep(bool capturing)
{
    if (!m_iblPending || !capturing || !m_deps.ibl || !m_deps.probe || !m_deps.probe->isInitialized()) {
        return;
    }
    // The frame that finished the cube leaves the IBL work to the next one.
    if (m_iblWaitCounter == 0) {
        m_iblWaitCounter = 1;
        return;
    }
    KRProfileScope scope("IBL_Step");
    KRGpuTimeline::mark("IBL");
    if (m_deps.ibl->processEnvironmentMapStep(*m_deps.probe->currentCubemap(), m_deps.probe->faceSize())) {
        m_iblPending = false;
        m_iblWaitCounter = 0;
    }
}

void KREnvironmentProbePhase::loadFallbackImages(Viewer& viewer)
{
    m_imagesLoaded = true;
    if (!m_deps.config) {
        return;
    }
    const auto load = [&](const char* name) -> std::unique_ptr<KRRhiTexture> {
        const std::string path = m_deps.config->constructPath(name);
        std::error_code error;
        return std::filesystem::exists(path, error) ? viewer.loadTGATexture(path) : nullptr;
    };
    m_fallbackEnvironment = load("game/images/ENVMAP.TGA");
    m_fallbackSpecular = load("game/images/SPECULAR.TGA");
}

void KREnvironmentProbePhase::feedViewer(const Frame& frame, bool capturing)
{
    Viewer* viewer = m_deps.viewer ? m_deps.viewer() : nullptr;
    if (!viewer) {
        return;
    }
    if (!m_imagesLoaded) {
        loadFallbackImages(*viewer);
    }
    viewer->setFallbackImages(m_fallbackEnvironment.get(), m_fallbackSpecular.get());
    if (!frame.camera) {
        return;
    }
    const KREnvironmentProbe* probe = m_deps.probe;
    if (capturing && probe && probe->hasCaptured()) {
        viewer->setEnvironmentCubemap(probe->currentCubemap(), *frame.camera);
        viewer->setPreviousCubemap(probe->previousCubemap());
        viewer->setEnvironmentBlend(probe->blend());
        viewer->setEnvironmentLive(true);
    } else {
        viewer->setEnvironmentCubemap(m_deps.fallbackCubemap, *frame.camera);
        viewer->setPreviousCubemap(m_deps.fallbackCubemap);
        viewer->setEnvironmentBlend(1.0f);
        viewer->setEnvironmentLive(false);
    }
}
