#include "render/KRModelPreview.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "legacy/assets/V2CarFile.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

namespace {

constexpr float kTopSliceShare = 0.16f;
constexpr float kSinHalfFov = 0.27563736f; // sin 16 degrees
constexpr float kHalfFovRadians = 0.27925268f;
constexpr float kLeastRadius = 0.001f;
const glm::vec3 kLightPosition(6.0f, 14.0f, 10.0f);
const glm::vec3 kLightDirection(-0.25f, -0.85f, -0.45f);
constexpr float kAmbientStrength = 0.35f;
constexpr float kDiffuseStrength = 0.85f;
const KRPreviewShot kMenuShot{0, 32.0f};

struct Box {
    glm::vec3 min{std::numeric_limits<float>::max()};
    glm::vec3 max{-std::numeric_limits<float>::max()};
    void add(const glm::vec3& p)
    {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

KRRhiFixedFunction studioState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.cull = 0;
    return state;
}

void writeStudioInputs(KRRhiShaderProgram& p, const glm::mat4& projection, const glm::mat4& view, const glm::mat4& model,
                       const glm::vec3& eye, const glm::vec3& target)
{
    p.setMat4("MVP", projection * view * model);
    p.setMat4("model", model);
    p.setVec3("lightPosition", kLightPosition);
    p.setVec3("lightDirection", kLightDirection);
    p.setVec3("viewDirection", glm::normalize(target - eye));
    p.setFloat("ambientStrength", kAmbientStrength);
    p.setFloat("diffuseStrength", kDiffuseStrength);
    p.setFloat("specularStrength", 0.25f);
    for (const char* zero : {"rainIntensity", "time", "lightningFlash", "dawnFogIntensity", "playerAltitude"})
        p.setFloat(zero, 0.0f);
    for (const char* zero : {"debugMode", "timeOfDay", "lightGridOn", "numDynamicLights"}) p.setInt(zero, 0);
    p.setFloat("todPosition", 2.0f);
    for (const char* off : {"todContinuous", "airlightEnabled", "enableFlashlight", "forceSpecularMaterial", "hasEnvCubemap"})
        p.setBool(off, false);
    p.setFloat("visibilityMultiplier", 1.0f);
    p.setBool("enable_transparency", true);
    p.setMat4("lightSpaceMatrix", glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, 1.0f, 200.0f) *
                                      glm::lookAt(kLightPosition, glm::vec3(0.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
}

// The shared model programs place a vertex by its instance matrix (the studio's model matrix goes
// in as the one instance), the model's scale and "projection_view", and light it with an ambient
// level and one sun: the studio's key light in those terms, fully opaque.
void writeModelProgramInputs(KRRhiShaderProgram& p, const glm::mat4& projectionView, float characterScale)
{
    p.setMat4("projection_view", projectionView);
    p.setFloat("characterScale", characterScale);
    p.setVec3("sunWorldDir", -glm::normalize(kLightDirection));
    p.setVec3("sunColor", glm::vec3(1.0f));
    p.setFloat("sunStrength", kDiffuseStrength);
    p.setFloat("ambientScale", kAmbientStrength);
    p.setFloat("customAlpha", 1.0f);
}

} // namespace

KRPreviewCanvas::KRPreviewCanvas() = default;
KRPreviewCanvas::~KRPreviewCanvas() = default;
KRPreviewCanvas::KRPreviewCanvas(KRPreviewCanvas&&) noexcept = default;
KRPreviewCanvas& KRPreviewCanvas::operator=(KRPreviewCanvas&&) noexcept = default;

KRPreviewCanvas krCreatePreviewCanvas(KRRhiDevice& device, int size, const char* name)
{
    KRPreviewCanvas canvas;
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::RGBA8;
    desc.width = desc.height = size;
    desc.usage = KRRhiUsageSampled | KRRhiUsageColor;
    desc.sampler.mipFilter = 0;
    desc.sampler.wrapS = desc.sampler.wrapT = 1;
    canvas.texture = device.createTexture(desc, name);
    if (!canvas.texture) return canvas;
    canvas.texture->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, size, size));
    KRRhiRenderTargetDesc target;
    target.color[0].texture = canvas.texture.get();
    target.colorCount = 1;
    target.depthFormat = KRRhiFormat::Depth24;
    canvas.target = device.createRenderTarget(target, name);
    return canvas;
}

KRPreviewFraming krFrameModelShot(const KRGeometry& geometry, const KRPreviewShot& shot)
{
    const auto& vertices = geometry.getVertices();
    if (vertices.empty()) return {};
    Box box;
    for (const auto& v : vertices) box.add(v.position);
    if (shot.mode == 1) {
        const float cutoff = box.max.y - kTopSliceShare * (box.max.y - box.min.y);
        Box top;
        for (const auto& v : vertices)
            if (v.position.y >= cutoff) top.add(v.position);
        box = top;
    }
    return {(box.min + box.max) * 0.5f, std::max(glm::length(box.max - box.min) * 0.5f, kLeastRadius)};
}

bool krDrawModelShot(KRRhiDevice& device, KRGeometry& geometry, KRPreviewCanvas& canvas, const KRPreviewShot& shot)
{
    const KRPreviewFraming framing = krFrameModelShot(geometry, shot);
    if (framing.radius <= 0.0f) return false;
    return krDrawModelShot(device, geometry, canvas, shot, framing);
}

bool krDrawModelShot(KRRhiDevice& device, KRGeometry& geometry, KRPreviewCanvas& canvas, const KRPreviewShot& shot,
                     const KRPreviewFraming& framing)
{
    if (!geometry.shader || !canvas.complete() || geometry.getVertices().empty()) return false;
    const float r = std::max(framing.radius, kLeastRadius);
    const float d = r / kSinHalfFov;
    const float heightFactor = shot.mode == 1 ? 0.05f : 0.28f;
    const float distanceFactor = shot.mode == 1 ? 1.3f : 1.18f;
    const glm::mat4 model = glm::rotate(glm::mat4(1.0f), glm::radians(shot.yaw + 180.0f), glm::vec3(0, 1, 0));
    const glm::vec3 centre = glm::vec3(model * glm::vec4(framing.centre, 1.0f));
    const glm::vec3 eye = centre + glm::vec3(0.0f, heightFactor * r, distanceFactor * d);
    const glm::mat4 view = glm::lookAtRH(eye, centre, glm::vec3(0, 1, 0));
    const glm::mat4 projection = glm::perspective(2.0f * kHalfFovRadians, 1.0f,
                                                  std::max(distanceFactor * d - 2.0f * r, 0.05f),
                                                  distanceFactor * d + 3.0f * r);
    const KRRhiBoundTarget bound = device.cmd().boundTarget();
    KRRhiPassDesc pass;
    pass.target = canvas.target.get();
    pass.color[0].load = KRRhiLoadClear;
    pass.depth.load = KRRhiLoadClear;
    pass.label = "Model preview";
    device.cmd().beginPass(pass);
    writeStudioInputs(*geometry.shader->program, projection, view, model, eye, centre);
    writeModelProgramInputs(*geometry.shader->program, projection * view, geometry.characterScale);
    geometry.UpdateInstances({model});
    const KRRhiFixedFunction state = studioState();
    geometry.DrawNaked(*geometry.shader, &state);
    device.cmd().endPass();
    device.cmd().rebindTarget(bound);
    return true;
}

KRModelPreview::KRModelPreview() = default;
KRModelPreview::~KRModelPreview() = default;

void KRModelPreview::request(const std::string& path, double now)
{
    if (path.empty()) {
        clear();
        return;
    }
    if (path == m_requestedPath) return;
    m_requestedPath = path;
    m_requestTime = now;
    m_done = m_failed = false;
    m_model.reset();
    m_loadedPath.clear();
}

void KRModelPreview::update(KRRhiDevice& device, double now)
{
    if (m_requestedPath.empty() || m_done || m_failed || now - m_requestTime < kDelaySeconds) return;
    renderNow(device);
}

bool KRModelPreview::fail()
{
    m_failed = true;
    return false;
}

bool KRModelPreview::loadRequested()
{
    if (m_loadedPath == m_requestedPath && m_model) return true;
    try {
        m_model = std::make_shared<V2CarFile>(m_requestedPath);
        m_loadedPath = m_requestedPath;
        return true;
    } catch (const std::exception& error) {
        std::cout << "[ModelPreview] Could not load " << m_requestedPath << ": " << error.what() << "\n";
        m_model.reset();
        m_loadedPath.clear();
        return false;
    }
}

bool KRModelPreview::renderNow(KRRhiDevice& device)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(m_requestedPath, error);
    if (error || status.type() == std::filesystem::file_type::not_found) return fail();
    if (!ensureTarget(device) || !loadRequested()) return fail();
    const std::shared_ptr<KRGeometry> geometry = m_model ? m_model->getGeometry() : nullptr;
    if (!geometry) return fail();
    geometry->setShader("ui");
    if (!geometry->shader) return fail();
    const KRPreviewFraming framing = krFrameModelShot(*geometry, kMenuShot);
    if (framing.radius <= 0.0f || !krDrawModelShot(device, *geometry, m_canvas, kMenuShot, framing)) return fail();
    m_model.reset();
    m_loadedPath.clear();
    m_done = true;
    return true;
}

void KRModelPreview::clear()
{
    m_requestedPath.clear();
    m_loadedPath.clear();
    m_requestTime = 0.0;
    m_done = m_failed = false;
    m_model.reset();
    releaseTarget();
}

void KRModelPreview::releaseTarget() { m_canvas = KRPreviewCanvas(); }

bool KRModelPreview::ensureTarget(KRRhiDevice& device)
{
    if (!m_canvas.complete()) m_canvas = krCreatePreviewCanvas(device, kCanvasSize, "Model preview");
    return m_canvas.complete();
}
