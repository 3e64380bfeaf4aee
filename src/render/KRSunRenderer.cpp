#include "render/KRSunRenderer.h"

#include "platform/Camera.h"
#include "platform/KRClock.h"
#include "render/KRMoonRenderer.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::array<float, 24> kQuad{-1, 1, 0, 1, -1, -1, 0, 0, 1, -1, 1, 0, -1, 1, 0, 1, 1, -1, 1, 0, 1, 1, 1, 1};
constexpr float kFarDepth = 0.9999f;
constexpr float kLegacyUnits = 6080.0f;

KRRhiVertexLayout quadLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0] = {16, KRRhiPerVertex};
    layout.attributeCount = 2;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float2};
    layout.attributes[1] = {1, 0, 8, KRRhiVertexFormat::Float2};
    return layout;
}

KRRhiFixedFunction additiveBehindScene(bool depthTest)
{
    KRRhiFixedFunction state;
    state.depth = {depthTest, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::One;
    state.cull = 0;
    return state;
}

// Moves value toward target by at most step.
float approach(float value, float target, float step)
{
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}

float offAxisDistance(float towardSun)
{
    return std::sqrt(std::max(1.0f - towardSun * towardSun, 0.0f)) * kLegacyUnits;
}

float weatherDimming(float rainIntensity)
{
    return 1.0f - 0.85f * rainIntensity;
}

float smoothstep01(float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

} // namespace

KRSunRenderer::KRSunRenderer(KRRhiDevice& device, const std::string& shaderFolder)
    : m_device(device), m_sunDirection(glm::normalize(glm::vec3(-3.0f, -4.0f, -3.0f)))
{
    const auto program = [&](const char* vertex, const char* fragment) {
        return std::make_unique<ShaderProgram>(device, shaderFolder + "/" + vertex, shaderFolder + "/" + fragment, "", "");
    };
    m_sunProgram = program("sun.vs", "sun.fs");
    m_glareProgram = program("sun_glare.vs", "sun_glare.fs");
    m_occlusionProgram = program("sun_occlusion.vs", "sun_occlusion.fs");
    m_quadBuffer = device.createBuffer(KRRhiBufferDesc{KRRhiVertexData, KRRhiBufferStatic, sizeof(kQuad)}, kQuad.data(), "Sun quad");
    m_queries[0] = device.createOcclusionQuery("Sun occlusion A");
    m_queries[1] = device.createOcclusionQuery("Sun occlusion B");
}

KRSunRenderer::~KRSunRenderer() = default;

void KRSunRenderer::setSunDirection(const glm::vec3& direction)
{
    m_sunDirection = glm::normalize(direction);
}

void KRSunRenderer::setSunDisc(float sizeDegrees, float glare)
{
    m_discSize = sizeDegrees;
    m_discGlare = glare;
}

void KRSunRenderer::setRainIntensity(float intensity)
{
    m_rainIntensity = std::clamp(intensity, 0.0f, 1.0f);
}

bool KRSunRenderer::projectDirectionToScreen(const Camera& camera, const glm::vec3& direction, glm::vec2& ndc)
{
    const glm::vec3 d = glm::normalize(direction);
    if (glm::dot(camera.forward, d) <= 0.0f) {
        return false;
    }
    const glm::vec4 clip = camera.viewProjection * glm::vec4(camera.position + 1000.0f * d, 1.0f);
    if (clip.w <= 0.0f) {
        return false;
    }
    ndc = glm::vec2(clip) / clip.w;
    return true;
}

bool KRSunRenderer::getSunScreenPosition(const Camera& camera, glm::vec2& ndc) const
{
    return projectDirectionToScreen(camera, m_sunDirection, ndc);
}

float KRSunRenderer::calculateSunViewFactor(const Camera& camera) const
{
    const float a = glm::dot(camera.forward, m_sunDirection);
    return a <= 0.0f ? 0.0f : smoothstep01((a - 0.3f) / 0.7f);
}

float KRSunRenderer::sunSinElevation() const
{
    const float length = glm::length(m_sunDirection);
    return length == 0.0f ? 1.0f : std::clamp(m_sunDirection.y / length, -1.0f, 1.0f);
}

bool KRSunRenderer::queryRect(const glm::vec2& ndc, const std::array<int, 4>& viewport, QueryRect& rect)
{
    const glm::vec2 u = (ndc + 1.0f) * 0.5f;
    if (u.x < -0.05f || u.x > 1.05f || u.y < -0.05f || u.y > 1.05f) {
        return false;
    }
    rect.width = std::max(static_cast<int>(static_cast<float>(viewport[2]) * 0.06f), 4);
    rect.height = std::max(static_cast<int>(static_cast<float>(viewport[3]) * 0.06f), 4);
    rect.x = viewport[0] + static_cast<int>(u.x * static_cast<float>(viewport[2])) - rect.width / 2;
    rect.y = viewport[1] + static_cast<int>(u.y * static_cast<float>(viewport[3])) - rect.height / 2;
    return true;
}

float KRSunRenderer::classicGlareLevel(float towardSun, float brightness, float visibility, float rainIntensity)
{
    if (towardSun * kLegacyUnits < 2024.0f) {
        return 0.0f;
    }
    const float offAxis = offAxisDistance(towardSun);
    const float glare = offAxis < 2048.0f ? brightness * std::min(220.0f - offAxis * 220.0f / 2048.0f, 140.0f) : 0.0f;
    return weatherDimming(rainIntensity) * visibility * glare / 255.0f;
}

float KRSunRenderer::classicDiscScale(float towardSun, float baseScale, float brightness)
{
    const float offAxis = offAxisDistance(towardSun);
    return baseScale / ((std::min(offAxis, 812.0f) + 2048.0f) / 3048.0f + (1.0f - brightness) * 0.5f);
}

void KRSunRenderer::setDiscModel(std::unique_ptr<KRMoonRenderer> model)
{
    m_discModel = std::move(model);
    if (m_discModel) {
        m_discModel->raw = true;
        m_discModelScale = m_discModel->apparentDiameter;
    }
}

float KRSunRenderer::readOcclusionResult()
{
    KRRhiOcclusionQuery& older = *m_queries[static_cast<std::size_t>(1 - m_queryIndex)];
    if (m_framesSubmitted > 1 && older.ready()) {
        m_visibility = m_expectedSamples < 1
                           ? 1.0f
                           : std::min(static_cast<float>(older.samplesPassed()) / static_cast<float>(m_expectedSamples), 1.0f);
    }
    return m_visibility;
}

void KRSunRenderer::render(const Camera& camera, int width, int height)
{
    m_screenWidth = width;
    m_screenHeight = height;
    m_classicGlare = 0.0f;
    glm::vec2 ndc;
    if (!getSunScreenPosition(camera, ndc)) {
        return;
    }
    const float viewFactor = calculateSunViewFactor(camera);
    std::array<int, 4> viewport = m_device.cmd().boundTarget().viewport;
    if (viewport[2] <= 0 || viewport[3] <= 0) {
        viewport = {0, 0, width, height};
    }
    readOcclusionResult();
    submitOcclusionQuery(ndc, viewport);
    if (m_discModel) {
        drawClassicSun(camera);
        return;
    }
    if (m_visibility < 0.001f) {
        return;
    }
    if (m_discEnabled) {
        drawDisc(camera, ndc, viewFactor, viewport);
    }
    if (m_glareEnabled && viewFactor > 0.01f) {
        drawGlare(ndc, viewFactor);
    }
}

void KRSunRenderer::easeClassicState()
{
    const double now = krClockSeconds();
    const float dtMs = m_lastClassicTime < 0.0 ? 0.0f : static_cast<float>((now - m_lastClassicTime) * 1000.0);
    m_lastClassicTime = now;
    const float brightnessStep = (std::abs(skyClearance - m_classicBrightness) + 0.07f) * dtMs / 512.0f;
    m_classicBrightness = approach(m_classicBrightness, skyClearance, brightnessStep);
    m_classicVisibility = approach(m_classicVisibility, m_visibility, dtMs / 1024.0f);
}

void KRSunRenderer::drawClassicSun(const Camera& camera)
{
    easeClassicState();
    const float towardSun = glm::dot(camera.forward, m_sunDirection);
    if (towardSun * kLegacyUnits < 2024.0f || m_moonMode) {
        return;
    }
    m_classicGlare = classicGlareLevel(towardSun, m_classicBrightness, m_classicVisibility, m_rainIntensity);
    if (!m_discEnabled) {
        return;
    }
    m_discModel->opacity = m_classicBrightness * 200.0f / 255.0f * weatherDimming(m_rainIntensity);
    m_discModel->apparentDiameter = classicDiscScale(towardSun, m_discModelScale, m_classicBrightness);
    m_discModel->render(camera, m_sunDirection);
}

void KRSunRenderer::submitOcclusionQuery(const glm::vec2& ndc, const std::array<int, 4>& viewport)
{
    QueryRect rect;
    if (!queryRect(ndc, viewport, rect) || !m_queries[static_cast<std::size_t>(m_queryIndex)]) {
        return;
    }
    m_expectedSamples = rect.width * rect.height;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setViewport(rect.x, rect.y, rect.width, rect.height, kFarDepth, kFarDepth);
    cmd.beginOcclusionQuery(*m_queries[static_cast<std::size_t>(m_queryIndex)]);
    KRRhiFixedFunction state;
    state.depth = {true, false, KRRhiCompare::Less};
    state.writeMask = 0;
    state.cull = 0;
    drawQuad(*m_occlusionProgram, state);
    cmd.endOcclusionQuery();
    cmd.setViewport(viewport[0], viewport[1], viewport[2], viewport[3], 0.0f, 1.0f);
    m_queryIndex = 1 - m_queryIndex;
    m_framesSubmitted = std::min(m_framesSubmitted + 1, 3);
}

void KRSunRenderer::drawDisc(const Camera& camera, const glm::vec2& ndc, float viewFactor, const std::array<int, 4>& viewport)
{
    const float size = m_moonMode ? m_moonDiscSize : m_discSize;
    const float t = std::tan(glm::radians(size * 0.5f)) * camera.projection[1][1];
    const float aspect = static_cast<float>(m_screenWidth) / static_cast<float>(std::max(m_screenHeight, 1));
    KRRhiShaderProgram& p = *m_sunProgram->program;
    p.setVec2("sunPosition", ndc);
    p.setVec2("sunSize", glm::vec2(t / aspect, t));
    p.setVec3("sunColor", m_sunColor);
    p.setFloat("sunIntensity", m_sunIntensity * m_visibility);
    p.setFloat("viewFactor", viewFactor);
    p.setBool("isMoon", m_moonMode);
    p.setFloat("rainIntensity", m_rainIntensity);
    p.setFloat("sunSinElevation", sunSinElevation());
    p.setFloat("discGlare", m_discGlare);
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setViewport(viewport[0], viewport[1], viewport[2], viewport[3], kFarDepth, kFarDepth);
    drawQuad(*m_sunProgram, additiveBehindScene(true));
    cmd.setViewport(viewport[0], viewport[1], viewport[2], viewport[3], 0.0f, 1.0f);
}

void KRSunRenderer::drawGlare(const glm::vec2& ndc, float viewFactor)
{
    KRRhiShaderProgram& p = *m_glareProgram->program;
    p.setVec2("sunPosition", ndc);
    p.setVec3("sunColor", m_sunColor);
    p.setFloat("glareIntensity", m_glareIntensity * m_visibility);
    p.setFloat("glareSize", m_glareSize);
    p.setFloat("viewFactor", viewFactor);
    p.setFloat("aspectRatio", static_cast<float>(m_screenWidth) / static_cast<float>(std::max(m_screenHeight, 1)));
    p.setFloat("time", static_cast<float>(krClockSeconds()));
    p.setFloat("rainIntensity", m_rainIntensity);
    p.setFloat("sunSinElevation", sunSinElevation());
    drawQuad(*m_glareProgram, additiveBehindScene(false));
}

void KRSunRenderer::drawQuad(ShaderProgram& program, const KRRhiFixedFunction& state)
{
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout = quadLayout();
    desc.topology = KRRhiTopology::Triangles;
    desc.fixedFunction = state;
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(desc));
    cmd.setVertexBuffer(0, *m_quadBuffer);
    cmd.draw(6, 1, 0);
}
