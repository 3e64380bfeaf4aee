#include "render/KRProceduralSky.h"

#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "render/core/KRTimeOfDayBlend.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>

KRProceduralSky::KRProceduralSky(KRRhiDevice& device, const std::string& shaderFolder)
    : m_device(device),
      m_program(std::make_unique<ShaderProgram>(device, shaderFolder + "/procedural_sky.vs", shaderFolder + "/procedural_sky.fs", "", ""))
{
}

KRProceduralSky::~KRProceduralSky() = default;

void KRProceduralSky::setSkyColor(const glm::vec4& rgba)
{
    const glm::vec3 colour = glm::vec3(rgba) / 255.0f;
    m_skyColor = glm::vec4(colour, rgba.a);
    horizonColor = colour;
}

void KRProceduralSky::setSunDirection(const glm::vec3& direction)
{
    m_sunDirection = glm::normalize(direction);
}

void KRProceduralSky::setCloudCoverage(float coverage)
{
    m_cloudCoverage = std::clamp(coverage, 0.0f, 1.0f);
}

void KRProceduralSky::Render(const Camera& camera)
{
    glm::mat4 rotation = glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
    rotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    KRRhiShaderProgram& p = *m_program->program;
    p.setMat4("inverseViewProjection", glm::inverse(camera.projection * rotation));
    p.setVec4("skyColor", m_skyColor);
    p.setVec3("horizonColor", horizonColor);
    p.setVec3("sunDirection", m_sunDirection);
    p.setVec3("sunColor", m_sunColor);
    p.setBool("hdrEnabled", KRGeometry::s_global_hdr_enabled);
    p.setFloat("time", static_cast<float>(krClockSeconds()));
    p.setVec2("windDirection", m_windDirection);
    p.setFloat("windSpeed", m_windSpeed);
    p.setFloat("cloudCoverage", m_cloudCoverage);
    p.setInt("cloudType", m_cloudType);
    p.setFloat("rainIntensity", m_rainIntensity);
    p.setFloat("visibilityMultiplier", m_visibilityMultiplier);
    p.setInt("timeOfDay", m_timeOfDay);
    p.setFloat("todPosition", KRTimeOfDayBlend::g_position);
    p.setBool("todContinuous", KRTimeOfDayBlend::g_continuous);
    p.setFloat("lightningFlash", m_lightningFlash);

    KRRhiFixedFunction state;
    state.depth = {true, false, KRRhiCompare::LessEqual};
    state.cull = 0;
    KRRhiPipelineDesc desc;
    desc.program = m_program->program.get();
    desc.topology = KRRhiTopology::Triangles;
    desc.fixedFunction = state;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.draw(3, 1, 0);
}
