#include "render/KRAirCrystals.h"

#include <algorithm>
#include <exception>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

constexpr float kLeastGlint = 0.01f;
constexpr int kShadowUnit = 0, kCreatureShadowUnit = 1, kGodRayUnit = 2;

KRRhiPipelineDesc crystalPipeline(KRRhiShaderProgram& program)
{
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.topology = KRRhiTopology::TriangleStrip;
    KRRhiVertexLayout& layout = desc.layout;
    layout.bufferCount = 2;
    layout.buffers[0] = {8, KRRhiPerVertex};
    layout.buffers[1] = {16, KRRhiPerInstance};
    layout.attributeCount = 2;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float2};
    layout.attributes[1] = {1, 1, 0, KRRhiVertexFormat::Float4};
    desc.fixedFunction = KRRhiFixedFunction{};
    KRRhiFixedFunction& state = *desc.fixedFunction;
    state.depth = {true, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.dstColor = KRRhiBlendFactor::One;
    state.srcAlpha = KRRhiBlendFactor::Zero;
    state.dstAlpha = KRRhiBlendFactor::One;
    state.cull = 0;
    return desc;
}

} // namespace

KRAirCrystals::KRAirCrystals(KRRhiDevice& device, const std::string& basePath) : m_device(device)
{
    const std::string folder = basePath + "/shaders/";
    try {
        m_program = std::make_unique<ShaderProgram>(m_device, folder + "air_crystals.vs", folder + "air_crystals.fs", "", "");
    } catch (const std::exception& error) {
        std::cout << "[AirCrystals] shader failed to build, motes disabled: " << error.what() << "\n";
        return;
    }
    buildGeometry();
}

KRAirCrystals::~KRAirCrystals() = default;

std::vector<glm::vec4> KRAirCrystals::seeds()
{
    std::uint32_t state = 0x9E3779B9u;
    const auto next = [&state] {
        state = 1664525u * state + 1013904223u;
        return float(state >> 8) / 16777216.0f;
    };
    std::vector<glm::vec4> list(kMaxCrystals);
    for (glm::vec4& seed : list) {
        const float x = next(), y = next(), z = next();
        seed = {x, y, z, next()};
    }
    return list;
}

void KRAirCrystals::buildGeometry()
{
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    KRRhiBufferDesc desc;
    desc.size = sizeof(corners);
    m_quad = m_device.createBuffer(desc, corners, "Air crystal quad");
    const std::vector<glm::vec4> list = seeds();
    desc.size = list.size() * sizeof(glm::vec4);
    m_seeds = m_device.createBuffer(desc, list.data(), "Air crystal seeds");
}

float KRAirCrystals::glintScale(const Frame& frame)
{
    const float sun = frame.lighting.sunLevel;
    return sun * sun * (1.0f - std::clamp(frame.weather, 0.0f, 1.0f));
}

int KRAirCrystals::visibleCount(const Frame& frame)
{
    if (!frame.camera || frame.underWater || !frame.godRays || frame.density <= 0.0f) return 0;
    if (glintScale(frame) < kLeastGlint) return 0;
    return std::min(int(std::min(frame.density, 2.0f) * float(kCrystalsPerDensity)), kMaxCrystals);
}

void KRAirCrystals::render(const Frame& frame)
{
    if (!m_program || !m_quad || !m_seeds) return;
    const int count = visibleCount(frame);
    if (count < 1) return;
    writeUniforms(frame);
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(crystalPipeline(*m_program->program)));
    cmd.setVertexBuffer(0, *m_quad);
    cmd.setVertexBuffer(1, *m_seeds);
    cmd.draw(4, count, 0);
}

void KRAirCrystals::writeUniforms(const Frame& frame)
{
    const Camera& camera = *frame.camera;
    const KRParticleLighting& light = frame.lighting;
    const int height = std::max(m_device.cmd().boundTarget().viewport[3], 1);
    KRRhiShaderProgram& program = *m_program->program;
    program.setMat4("view", glm::lookAt(camera.position, camera.position + camera.forward, camera.up));
    program.setMat4("projection", camera.projection);
    program.setVec3("cameraPos", camera.position);
    program.setFloat("time", float(frame.time));
    program.setVec3("extent", kExtent);
    program.setVec3("toSun", -glm::normalize(frame.sunDirection));
    program.setFloat("minAngularSize", 2.0f / (camera.projection[1][1] * float(height)));
    program.setFloat("glintScale", glintScale(frame));
    program.setVec3("sunColor", light.sunColor);
    program.setFloat("shadowStrength", light.shadowStrength);
    program.setBool("enableShadows", light.shadowsEnabled);
    if (light.shadowsEnabled && light.shadowMap) {
        program.setInt("shadowMap", kShadowUnit);
        program.bindTexture("shadowMap", light.shadowMap);
        program.setMat4("lightSpaceMatrix", light.lightSpaceMatrix);
    }
    program.setBool("enableCreatureShadows", light.creatureShadowsEnabled);
    if (light.creatureShadowsEnabled && light.creatureShadowMap) {
        program.setInt("creatureShadowMap", kCreatureShadowUnit);
        program.bindTexture("creatureShadowMap", light.creatureShadowMap);
        program.setMat4("creatureLightSpaceMatrix", light.creatureLightSpaceMatrix);
    }
    program.setBool("hasGodRays", true);
    program.setInt("godRays", kGodRayUnit);
    program.bindTexture("godRays", frame.godRays);
}
