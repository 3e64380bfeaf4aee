#include "render/KRLightBeamRenderer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "platform/Camera.h"
#include "render/KRGpuTimeline.h"
#include "render/core/KRDynamicLights.h"
#include "render/core/KRViewDistanceManager.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

constexpr float kBeamLengthShare = 0.6f;   // of the light's range
constexpr float kBeamBrightness = 0.04f;
constexpr float kInnerShellBoost = 1.5f;
constexpr float kGlareBrightness = 0.25f;
constexpr float kGlareTowardEye = 14.0f;   // the sprite sits at most this far toward the eye
constexpr float kDegrees = 3.14159265358979f / 180.0f;

KRRhiPipelineDesc additiveDesc(KRRhiShaderProgram& program, int stride, KRRhiVertexFormat positionFormat)
{
    KRRhiPipelineDesc desc;
    desc.program = &program;
    desc.layout.bufferCount = 1;
    desc.layout.buffers[0].stride = stride;
    desc.layout.attributeCount = 1;
    desc.layout.attributes[0].format = positionFormat;
    desc.fixedFunction = KRRhiFixedFunction{};
    KRRhiFixedFunction& state = *desc.fixedFunction;
    state.depth = {true, false, KRRhiCompare::LessEqual};
    state.blend = true;
    state.srcColor = state.srcAlpha = state.dstColor = state.dstAlpha = KRRhiBlendFactor::One;
    state.cull = 0;
    return desc;
}

glm::mat4 viewOf(const Camera& camera)
{
    return glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
}

} // namespace

KRLightBeamRenderer::KRLightBeamRenderer(KRRhiDevice& device, const std::string& shaderFolder) : m_device(device)
{
    m_beamProgram = buildProgram(shaderFolder, "light_beam", "[LightBeam] shader failed to load: ");
    m_glareProgram = buildProgram(shaderFolder, "light_glare", "[LightBeam] glare shader failed to load: ");
    buildCone();
    buildQuad();
    buildFallbackDepth();
}

KRLightBeamRenderer::~KRLightBeamRenderer() = default;

std::unique_ptr<ShaderProgram> KRLightBeamRenderer::buildProgram(const std::string& folder, const char* name,
                                                                 const char* failure) const
{
    const std::string stem = folder + "/" + name;
    try {
        return std::make_unique<ShaderProgram>(m_device, stem + ".vs", stem + ".fs", "", "");
    } catch (const std::exception& error) {
        std::cout << failure << error.what() << "\n";
        return nullptr;
    }
}

std::vector<float> KRLightBeamRenderer::coneVertices()
{
    constexpr float kTwoPi = 6.28318530717959f;
    constexpr float kSlope = 0.70710677f;
    std::vector<float> vertices;
    vertices.reserve(kConeSegments * 3 * 6);
    const auto push = [&](glm::vec3 position, float normalAngle) {
        vertices.insert(vertices.end(), {position.x, position.y, position.z, kSlope * std::cos(normalAngle),
                                         kSlope * std::sin(normalAngle), -kSlope});
    };
    for (int i = 0; i < kConeSegments; ++i) {
        const float a = kTwoPi * float(i) / float(kConeSegments);
        const float b = a + kTwoPi / float(kConeSegments);
        push({0.0f, 0.0f, 0.0f}, (a + b) * 0.5f);
        push({std::cos(a), std::sin(a), 1.0f}, a);
        push({std::cos(b), std::sin(b), 1.0f}, b);
    }
    return vertices;
}

void KRLightBeamRenderer::buildCone()
{
    const std::vector<float> vertices = coneVertices();
    KRRhiBufferDesc desc;
    desc.size = vertices.size() * sizeof(float);
    m_cone = m_device.createBuffer(desc, vertices.data(), "Light beam cone");
    m_coneVertexCount = m_cone ? int(vertices.size() / 6) : 0;
}

void KRLightBeamRenderer::buildQuad()
{
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    KRRhiBufferDesc desc;
    desc.size = sizeof(corners);
    m_quad = m_device.createBuffer(desc, corners, "Light glare quad");
}

void KRLightBeamRenderer::buildFallbackDepth()
{
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::Depth24;
    m_fallbackDepth = m_device.createTexture(desc, "Light beam fallback depth");
    const float farPlane = 1.0f;
    if (m_fallbackDepth) m_fallbackDepth->upload(0, 0, &farPlane, sizeof(farPlane));
}

bool KRLightBeamRenderer::hasBeam(const KRLightSource& light)
{
    return light.kind == 1 && light.beamVisible && light.beamIntensity > 0.0f;
}

glm::mat4 KRLightBeamRenderer::beamBasis(const KRLightSource& light)
{
    const glm::vec3 d = glm::normalize(light.direction);
    const glm::vec3 reference = std::abs(d.y) < 0.99f ? glm::vec3(0.0f, 1.0f, 0.0f) : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 right = glm::normalize(glm::cross(reference, d));
    const glm::vec3 up = glm::cross(d, right);
    return glm::mat4(glm::vec4(right, 0.0f), glm::vec4(up, 0.0f), glm::vec4(d, 0.0f), glm::vec4(light.position, 1.0f));
}

float KRLightBeamRenderer::glareInCone(const KRLightSource& light, const glm::vec3& eye)
{
    const glm::vec3 toEye = eye - light.position;
    const float dist = glm::length(toEye);
    if (dist < 0.001f) return 0.0f;
    const float c = glm::dot(toEye / dist, glm::normalize(light.direction));
    const float cosOuter = std::cos(light.outerConeDegrees * kDegrees);
    const float cosInner = std::cos(light.innerConeDegrees * kDegrees);
    const float t = std::clamp((c - cosOuter) / std::max(cosInner - cosOuter, 0.0001f), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

void KRLightBeamRenderer::render(const Frame& frame)
{
    const std::vector<KRLightSource>& lights = KRDynamicLights::g_held;
    if (!m_beamProgram || !frame.camera || m_coneVertexCount == 0 || std::none_of(lights.begin(), lights.end(), hasBeam))
        return;
    KRGpuTimeline::mark("LightBeams");
    const glm::mat4 view = viewOf(*frame.camera);
    drawBeams(frame, view);
    if (m_glareProgram && m_quad) drawGlares(frame, view);
}

void KRLightBeamRenderer::drawBeams(const Frame& frame, const glm::mat4& view)
{
    const Camera& camera = *frame.camera;
    KRRhiShaderProgram& program = *m_beamProgram->program;
    program.setMat4("view", view);
    program.setMat4("projection", camera.projection);
    program.setVec3("viewPos", camera.position);
    program.setVec2("projDepth", {camera.projection[2][2], camera.projection[3][2]});
    program.setVec2("invScreenSize", {1.0f / float(std::max(frame.screenWidth, 1)),
                                      1.0f / float(std::max(frame.screenHeight, 1))});
    program.setFloat("daylight", std::clamp(frame.daylight, 0.0f, 1.0f));
    program.setFloat("airScatter", frame.airScatter);
    program.setBool("hasSceneDepth", frame.sceneDepth != nullptr);
    KRViewDistanceManager::instance().applyToShader(&program);
    program.setInt("sceneDepth", 0);
    program.bindTexture("sceneDepth", frame.sceneDepth ? frame.sceneDepth : m_fallbackDepth.get());

    KRRhiPipelineDesc desc = additiveDesc(program, 24, KRRhiVertexFormat::Float3);
    desc.layout.attributeCount = 2;
    desc.layout.attributes[1].location = 1;
    desc.layout.attributes[1].format = KRRhiVertexFormat::Float3;
    desc.layout.attributes[1].offset = 12;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.setVertexBuffer(0, *m_cone);
    for (const KRLightSource& light : KRDynamicLights::g_held) {
        if (!hasBeam(light)) continue;
        const glm::mat4 basis = beamBasis(light);
        const float length = kBeamLengthShare * light.range;
        const glm::vec3 colour = light.color * light.intensity * light.beamIntensity * kBeamBrightness;
        program.setVec3("beamOrigin", light.position);
        program.setVec3("beamDir", glm::vec3(basis[2]));
        const std::pair<float, float> shells[] = {{light.outerConeDegrees, 1.0f}, {light.innerConeDegrees, kInnerShellBoost}};
        for (const auto& [angle, boost] : shells) {
            const float radius = length * std::tan(angle * kDegrees);
            const glm::mat4 model = glm::scale(basis, glm::vec3(radius, radius, length));
            program.setMat4("model", model);
            program.setMat3("normalMatrix", glm::mat3(glm::transpose(glm::inverse(model))));
            program.setVec3("beamColor", colour * boost);
            cmd.draw(m_coneVertexCount, 1, 0);
        }
    }
}

void KRLightBeamRenderer::drawGlares(const Frame& frame, const glm::mat4& view)
{
    const Camera& camera = *frame.camera;
    KRRhiShaderProgram& program = *m_glareProgram->program;
    program.setMat4("view", view);
    program.setMat4("projection", camera.projection);
    program.setVec3("camRight", glm::vec3(view[0][0], view[1][0], view[2][0]));
    program.setVec3("camUp", glm::vec3(view[0][1], view[1][1], view[2][1]));
    program.setFloat("daylight", std::clamp(frame.daylight, 0.0f, 1.0f));
    KRViewDistanceManager::instance().applyToShader(&program);

    KRRhiPipelineDesc desc = additiveDesc(program, 8, KRRhiVertexFormat::Float2);
    desc.topology = KRRhiTopology::TriangleStrip;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.setVertexBuffer(0, *m_quad);
    for (const KRLightSource& light : KRDynamicLights::g_held) {
        if (!hasBeam(light)) continue;
        const float inCone = glareInCone(light, camera.position);
        if (inCone <= 0.0f) continue;
        const glm::vec3 toEye = camera.position - light.position;
        const float dist = glm::length(toEye);
        program.setVec3("center", light.position + toEye / dist * std::min(0.5f * dist, kGlareTowardEye));
        program.setFloat("halfSize", 3.0f + 0.05f * dist);
        program.setVec3("glareColor", light.color * light.intensity * light.beamIntensity * kGlareBrightness);
        program.setFloat("inCone", inCone);
        program.setFloat("lampDist", dist);
        cmd.draw(4, 1, 0);
    }
}
