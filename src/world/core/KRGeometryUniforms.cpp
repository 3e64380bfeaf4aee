// The uniforms a model writes before it is drawn: the block shared by every model of a program
// (written once per program, stamp key, view, projection and model matrix), its visibility, its pose
// and its wind.
#include "world/core/KRGeometry.h"
#include "world/core/KRObjectProgramUnits.h"

#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "player/core/Transform.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRLightningLight.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "render/core/KRViewDistanceManager.h"
#include "render/core/KRViewerTorch.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {

// The last shared block written: by which program, for which key, view, projection and model.
struct SharedStamp {
    const ShaderProgram* program = nullptr;
    double key = -1.0;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 model{1.0f};
};

SharedStamp& sharedStamp()
{
    static SharedStamp stamp;
    return stamp;
}

glm::mat4 viewOf(const Camera& camera)
{
    return glm::lookAtRH(camera.position, camera.position + camera.forward, camera.up);
}

void writeDynamicLights(KRRhiShaderProgram& program)
{
    program.setInt("lightGridOn", 0);
    KRDynamicLights::writeSelection(program);
}

} // namespace

bool KRGeometry::stampMatches(const glm::mat4& view, const glm::mat4& projection, const glm::mat4& model, double stampKey) const
{
    const SharedStamp& stamp = sharedStamp();
    return stamp.program == shader.get() && stamp.key == stampKey && stamp.view == view && stamp.projection == projection &&
           stamp.model == model;
}

void KRGeometry::Update(const Transform& transform, const Camera& camera, double spawn, double stampKey)
{
    spawnTime = static_cast<float>(spawn);
    const glm::mat4& model = transform.getModelMatrix();
    if (stampKey >= 0.0) {
        const glm::mat4 view = viewOf(camera);
        if (!stampMatches(view, camera.projection, model, stampKey)) {
            sharedStamp() = {shader.get(), stampKey, view, camera.projection, model};
            writeSharedUniforms(transform, camera, model);
        }
    } else {
        sharedStamp() = SharedStamp{};
        writeSharedUniforms(transform, camera, model);
    }
    writeOwnUniforms(stampKey >= 0.0);
}

void KRGeometry::writeSharedUniforms(const Transform&, const Camera& camera, const glm::mat4& model)
{
    KRRhiShaderProgram& program = *shader->program;
    const glm::mat4 view = viewOf(camera);
    program.setMat4("MVP", camera.viewProjection * model);
    program.setMat4("model", model);
    program.setMat4("view", view);
    program.setMat4("projection", camera.projection);
    program.setMat4("projection_view", camera.projection * view);
    program.setFloat("time", static_cast<float>(krClockSeconds()));
    program.setFloat("spawnTime", spawnTime);
    program.setVec3("cameraPos", camera.position);
    KRViewDistanceManager::instance().applyToShader(&program);
    program.setFloat("dawnFogIntensity", s_global_dawn_fog_intensity);
    if (s_global_distance_color_valid) {
        program.setVec4("distanceColor", s_global_distance_color);
    }
    program.setInt("timeOfDay", s_global_time_of_day);
    program.setFloat("todPosition", KRTimeOfDayBlend::g_position);
    program.setBool("todContinuous", KRTimeOfDayBlend::g_continuous);
    program.setVec3("sunWorldDir", KRAirlight::g_sunWorldDir);
    program.setBool("airlightEnabled", true);
    program.setFloat("lightningFlash", KRLightningLight::g_intensity);
    program.setVec3("lightningDir", KRLightningLight::g_worldDir);
    program.setVec3("lightningColor", KRLightningLight::g_color);
    program.setFloat("lightningReveal", 0.0f);
    writeDynamicLights(program);
    KRViewerTorch::apply(program, KRObjectProgramUnits::flashlightShadow);
    program.setBool("hdrEnabled", s_global_hdr_enabled);
    program.setFloat("sunStrength", s_global_sun_strength);
    program.setVec3("sunColor", s_global_sun_color);
    program.setFloat("ambientScale", s_global_ambient_scale);
    program.setInt("lightAmplificationMode", s_global_light_amp_mode);
    program.setFloat("uwClarity", s_global_underwater_clarity);
}

void KRGeometry::writeOwnUniforms(bool skipPose)
{
    KRRhiShaderProgram& program = *shader->program;
    program.setFloat("visibilityMultiplier", s_global_visibility_multiplier * visibilityMultiplier);
    program.setFloat("creatureVisionRim", s_global_creature_vision);
    if (!skipPose) {
        writePoseUniforms();
    }
    writeWindUniforms();
}

void KRGeometry::writePoseUniforms()
{
    KRRhiShaderProgram& program = *shader->program;
    const auto bent = [this](float value) { return externalPose ? 0.0f : value; };
    program.setFloat("maxSpawnDistance", maxSpawnDistance);
    program.setFloat("bodyBend", bent(bodyBend));
    program.setFloat("pitchBend", bent(pitchBend));
    program.setFloat("twistTorso", bent(twistTorso));
    program.setFloat("twistHead", bent(twistHead));
    program.setFloat("spineHipY", spineHipY);
    program.setFloat("spineShoulderY", spineShoulderY);
    program.setFloat("spineNeckY", spineNeckY);
    program.setFloat("spineHeadY", spineHeadY);
    program.setFloat("pitchTorso", bent(-(pitchSign * torsoPitch)));
    program.setFloat("pitchHead", bent(-(pitchSign * headPitch)));
    program.setFloat("spineHipZ", spineHipZ);
    program.setFloat("spineNeckPivotY", spineNeckPivotY);
    program.setFloat("spineNeckZ", spineNeckZ);
    program.setFloat("customAlpha", customAlpha);
    program.setFloat("characterScale", characterScale);
}

void KRGeometry::writeWindUniforms()
{
    KRRhiShaderProgram& program = *shader->program;
    if (usesTessellation) {
        program.setFloat("tessTargetSize", s_tessellation_target_size);
        program.setFloat("tessMaxLevel", s_tessellation_max_level);
        program.setFloat("tessCurvature", s_tessellation_curvature);
    }
    loadWindConfig();
    if (!s_wind_enabled) {
        program.setFloat("windStrength", 0.0f);
        return;
    }
    program.setFloat("windStrength", s_wind_strength);
    program.setFloat("windSpeed", s_wind_speed);
    program.setVec2("windDirection", s_wind_direction);
    program.setFloat("windInfluence", windInfluence);
    uploadBoneSway(*shader);
}
