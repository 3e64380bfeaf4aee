#include "render/KRMoonRenderer.h"

#include "legacy/assets/V2CarFile.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "platform/Camera.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>
#include <utility>

namespace {

KRRhiFixedFunction bodyState(bool raw)
{
    KRRhiFixedFunction state;
    state.depth = {true, false, KRRhiCompare::Less};
    state.cull = 0;
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::One;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    if (raw) {
        state.dstColor = KRRhiBlendFactor::One;
        state.srcAlpha = KRRhiBlendFactor::Zero;
        state.dstAlpha = KRRhiBlendFactor::One;
    }
    return state;
}

} // namespace

std::unique_ptr<KRMoonRenderer> KRMoonRenderer::load(KRRhiDevice& device, V2CarFilePreloader& preloader,
                                                     const std::string& modelPath, const std::string& shaderFolder,
                                                     float apparentDiameter)
{
    std::shared_ptr<V2CarFile> model = preloader.fetch(modelPath, false);
    if (!model) {
        return nullptr;
    }
    auto body = std::make_unique<KRMoonRenderer>(device, std::move(model), shaderFolder);
    if (!body->usable()) {
        return nullptr;
    }
    body->apparentDiameter = apparentDiameter;
    return body;
}

KRMoonRenderer::KRMoonRenderer(KRRhiDevice& device, std::shared_ptr<V2CarFile> model, const std::string& shaderFolder)
    : m_device(device), m_model(std::move(model))
{
    if (!m_model) {
        std::cout << "[Moon] No moon model supplied \xE2\x80\x94 falling back to the procedural disc\n";
        return;
    }
    m_geometry = m_model->getGeometry();
    if (!m_geometry) {
        std::cout << "[Moon] Moon model has no geometry \xE2\x80\x94 falling back to the procedural disc\n";
        return;
    }
    buildProgram(shaderFolder);
    measureModel();
}

KRMoonRenderer::~KRMoonRenderer() = default;

void KRMoonRenderer::buildProgram(const std::string& shaderFolder)
{
    try {
        m_program = std::make_unique<ShaderProgram>(m_device, shaderFolder + "/moon.vs", shaderFolder + "/moon.fs", "", "");
    } catch (const std::exception& error) {
        std::cout << "[Moon] Failed to build moon shader: " << error.what() << "\n";
    }
}

void KRMoonRenderer::measureModel()
{
    glm::vec3 low(1e9f), high(-1e9f);
    for (const Vertex& vertex : m_geometry->getVertices()) {
        low = glm::min(low, vertex.position);
        high = glm::max(high, vertex.position);
    }
    const glm::vec2 centre = (glm::vec2(low) + glm::vec2(high)) * 0.5f;
    const float extent = std::max(high.x - centre.x, high.y - centre.y);
    m_halfExtent = extent > 0.001f ? extent : 1.0f;
    std::cout << "[Moon] Using model-based moon: " << m_geometry->getVertices().size() << " verts, x[" << low.x << ","
              << high.x << "] y[" << low.y << "," << high.y << "] z[" << low.z << "," << high.z << "] centre("
              << centre.x << "," << centre.y << ") half extent " << m_halfExtent << "\n";
}

glm::mat4 KRMoonRenderer::placement(const Camera& camera, const glm::vec3& unitDirection, float apparentDiameter,
                                    float halfExtent)
{
    const float distance = std::min(0.9f * camera.farPlane, kMaximumDistance);
    const float halfAngle = std::max(apparentDiameter, 0.01f) * 0.5f * glm::pi<float>() / 180.0f;
    const float scale = distance * std::tan(halfAngle) / halfExtent;
    const glm::vec3 helper = std::abs(unitDirection.y) > 0.999f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::vec3 right = glm::normalize(glm::cross(unitDirection, helper));
    const glm::vec3 back = -unitDirection;
    const glm::vec3 up = glm::cross(back, right);
    glm::mat4 matrix(1.0f);
    matrix[0] = glm::vec4(right * scale, 0.0f);
    matrix[1] = glm::vec4(up * scale, 0.0f);
    matrix[2] = glm::vec4(back * scale, 0.0f);
    matrix[3] = glm::vec4(camera.position + unitDirection * distance, 1.0f);
    return matrix;
}

void KRMoonRenderer::render(const Camera& camera, const glm::vec3& direction)
{
    if (!usable() || opacity <= 0.001f || glm::length(direction) < 1e-4f) {
        return;
    }
    m_geometry->UpdateInstances({placement(camera, glm::normalize(direction), apparentDiameter, m_halfExtent)});
    writeUniforms(camera);
    const KRRhiFixedFunction state = bodyState(raw);
    m_geometry->DrawInstancesWithShader(m_program.get(), &state);
}

void KRMoonRenderer::writeUniforms(const Camera& camera)
{
    KRRhiShaderProgram& p = *m_program->program;
    p.setMat4("view", camera.getViewMatrix());
    p.setMat4("projection", camera.projection);
    p.setFloat("moonBrightness", brightness);
    p.setVec3("moonTint", tint);
    p.setFloat("moonOpacity", opacity);
    p.setBool("moonHdr", hdr);
    p.setBool("moonRaw", raw);
}
