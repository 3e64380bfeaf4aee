#include "world/KRWorldObjectsRenderPass.h"

#include "config/VideoConfig.h"
#include "platform/Camera.h"
#include "platform/KRCrashReporter.h"
#include "platform/KRProfiler.h"
#include "render/core/KRPBRMaterial.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRStaticObjectManager.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <chrono>

namespace {

// The wind clock every world objects pass shares, started by the first run that sets the wind.
float secondsSinceWindStart()
{
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<float>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

KRWorldObjectsRenderPass::KRWorldObjectsRenderPass(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

KRWorldObjectsRenderPass::~KRWorldObjectsRenderPass() = default;

void KRWorldObjectsRenderPass::run(const Frame& frame)
{
    KRProfileScope scope("Rendering_Objects");
    KRCrashReporter::breadcrumb("FRAME", "Rendering objects");
    TerrainRenderer* terrain = m_deps.terrain ? m_deps.terrain() : nullptr;
    KRStaticObjectManager* props = m_deps.staticObjects ? m_deps.staticObjects() : nullptr;
    if (!frame.objectsEnabled || !terrain || !frame.camera) {
        return;
    }
    if (m_deps.video) {
        terrain->objectBillboards().setRange(m_deps.video->objectBillboardRange);
    }
    const KRRhiFixedFunction state = TerrainRenderer::objectState(true, false);
    if (frame.worldModelsEnabled) {
        KRProfileScope models("Obj_WorldModels");
        terrain->RenderObjects(*frame.camera, &state);
    }
    if (props && props->getTotalInstanceCount() > 0) {
        drawStaticProps(frame, *terrain, *props);
    }
}

void KRWorldObjectsRenderPass::drawStaticProps(const Frame& frame, TerrainRenderer& terrain,
                                               KRStaticObjectManager& props)
{
    const KRTerrainAppearance& look = terrain.appearance();
    props.update(static_cast<float>(frame.deltaTime));
    const float fogEnd = frame.camera->farPlane * look.visibilityMultiplier;
    props.setFogParameters(fogEnd / 2.0f, fogEnd, frame.fogColor);
    props.setVisibilityMultiplier(look.visibilityMultiplier);
    props.setTimeOfDay(look.timeOfDay);
    props.dawnFogIntensity = terrain.dawnFogIntensity;
    props.setWindParameters(secondsSinceWindStart(), m_deps.windStrength ? *m_deps.windStrength : 0.0f,
                            m_deps.windSecond ? *m_deps.windSecond : 0.0f);
    if (m_deps.lights) {
        m_deps.lights();
    }
    const bool imageLight = m_deps.imageLightReady && m_deps.imageLightReady() && m_deps.bindImageLight;
    if (imageLight) {
        for (const auto& program : {KRPBRMaterial::getPBRShader(false), KRPBRMaterial::getPBRAnimatedShader()}) {
            if (program) {
                program->program->setBool("hasIBL", true);
                program->program->setFloat("maxReflectionLod", 4.0f);
                m_deps.bindImageLight(*program);
            }
        }
    }
    if (const std::shared_ptr<ShaderProgram> basic = KRGeometry::GetCachedShader("basic_shader")) {
        terrain.fog().setupFogUniforms(basic->program.get(), false, 13, 14, -1);
    }
    {
        KRProfileScope drawing("Obj_StaticProps");
        props.render(*frame.camera);
    }
    if (imageLight) {
        setImageLight(false);
    }
}

void KRWorldObjectsRenderPass::setImageLight(bool on)
{
    for (const auto& program : {KRPBRMaterial::getPBRShader(false), KRPBRMaterial::getPBRAnimatedShader()}) {
        if (program) {
            program->program->setBool("hasIBL", on);
        }
    }
}
