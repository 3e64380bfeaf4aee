#include "render/KRLightningBolts.h"

#include "platform/Camera.h"
#include "platform/KRLogger.h"
#include "render/KRLightningSystem.h"
#include "render/core/KRLightningLight.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

float tanDegrees(float degrees)
{
    return std::tan(degrees * std::numbers::pi_v<float> / 180.0f);
}

KRRhiPipelineDesc ribbonPipeline(ShaderProgram& program)
{
    KRRhiPipelineDesc desc;
    desc.program = program.program.get();
    desc.layout.buffers[0] = {20, KRRhiPerVertex};
    desc.layout.bufferCount = 1;
    desc.layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    desc.layout.attributes[1] = {1, 0, 12, KRRhiVertexFormat::Float2};
    desc.layout.attributeCount = 2;
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = false;
    state.depth.compare = KRRhiCompare::Less;
    state.blend = true;
    state.srcColor = state.dstColor = state.srcAlpha = state.dstAlpha = KRRhiBlendFactor::One;
    state.cull = 0;
    desc.fixedFunction = state;
    return desc;
}

} // namespace

KRLightningBolts::KRLightningBolts(KRRhiDevice& device, std::string shaderDirectory)
    : m_device(device), m_shaderDirectory(std::move(shaderDirectory))
{
}

KRLightningBolts::~KRLightningBolts() = default;

bool KRLightningBolts::initialize()
{
    if (m_initialized || m_failed) {
        return m_initialized;
    }
    try {
        m_program = std::make_unique<ShaderProgram>(m_device, m_shaderDirectory + "lightning_bolt.vs",
                                                    m_shaderDirectory + "lightning_bolt.fs", "", "");
    } catch (const std::exception& error) {
        krConsoleLine() << "[LightningBolts] shader failed: " << error.what() << "\n";
        m_failed = true;
        return false;
    }
    KRRhiBufferDesc desc;
    desc.usage = KRRhiBufferDynamic;
    m_ribbons = m_device.createBuffer(desc, nullptr, "Lightning bolt ribbons");
    m_initialized = true;
    return true;
}

void KRLightningBolts::draw(const KRLightningSystem& lightning, const Camera& camera)
{
    const std::vector<KRLightningSystem::ActiveBolt> bolts = lightning.activeBolts();
    std::erase_if(m_shapes, [&](const auto& entry) {
        return std::none_of(bolts.begin(), bolts.end(),
                            [&](const auto& bolt) { return static_cast<unsigned>(bolt.id) == entry.first; });
    });
    if (bolts.empty()) {
        return;
    }
    m_vertices.clear();
    for (const KRLightningSystem::ActiveBolt& bolt : bolts) {
        const auto id = static_cast<unsigned>(bolt.id);
        auto found = m_shapes.find(id);
        if (found == m_shapes.end()) {
            Shape shape;
            shape.shows = id == 0 || lightning.isInsane() || KRLightningChannel::showsChannel(id, bolt.distance);
            if (shape.shows) {
                shape.paths = KRLightningChannel::generate(id);
            }
            found = m_shapes.emplace(id, std::move(shape)).first;
        }
        if (found->second.shows) {
            buildRibbons(camera, found->second.paths, bolt.direction, bolt.distance, bolt.strokeIndex, bolt.intensity);
        }
    }
    if (!m_vertices.empty() && initialize()) {
        submit(camera);
    }
}

void KRLightningBolts::buildRibbons(const Camera& camera, const std::vector<KRLightningChannel::Path>& paths,
                                    const glm::vec3& direction, float distance, int strokeIndex, float intensity)
{
    const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    const float reach = std::min(0.85f * camera.farPlane, 6000.0f);
    if (horizontal < 0.0001f || reach <= 0.0f) {
        return;
    }
    const float closeness = 1.0f - std::clamp(distance, 0.0f, 1.0f);
    const float below = tanDegrees(1.5f);
    const float scale = reach * (below + tanDegrees(13.0f + 25.0f * closeness));
    const glm::vec3 foot = camera.position + glm::vec3(direction.x / horizontal * reach, -reach * below,
                                                       direction.z / horizontal * reach);
    const glm::vec3 right(-direction.z / horizontal, 0.0f, direction.x / horizontal);
    const float halfWidth = (0.65f + 0.35f * closeness) * reach * tanDegrees(0.28f);
    const float branchFactor = strokeIndex != 0 ? 0.12f : 1.0f;
    for (const KRLightningChannel::Path& path : paths) {
        const std::size_t n = path.points.size();
        if (n < 2) {
            continue;
        }
        std::vector<glm::vec3> world(n);
        for (std::size_t k = 0; k < n; ++k) {
            world[k] = foot + right * (scale * path.points[k].x) + glm::vec3(0.0f, scale * path.points[k].y, 0.0f);
        }
        std::vector<glm::vec3> sides(n, glm::vec3(0.0f));
        for (std::size_t k = 0; k < n; ++k) {
            const glm::vec3 tangent = world[std::min(k + 1, n - 1)] - world[k == 0 ? 0 : k - 1];
            const glm::vec3 side = glm::cross(tangent, camera.position - world[k]);
            const float length = glm::length(side);
            if (length > 0.000001f) {
                sides[k] = side / length * (halfWidth * path.width);
            }
        }
        const float pathBrightness = (path.branch ? branchFactor : 1.0f) * intensity;
        for (std::size_t k = 0; k + 1 < n; ++k) {
            const float b0 = pathBrightness * path.brightness[k];
            const float b1 = pathBrightness * path.brightness[k + 1];
            if (b0 <= 0.0f && b1 <= 0.0f) {
                continue;
            }
            const glm::vec3 &p0 = world[k], &p1 = world[k + 1], &s0 = sides[k], &s1 = sides[k + 1];
            m_vertices.insert(m_vertices.end(), {{p0 - s0, -1.0f, b0}, {p0 + s0, 1.0f, b0}, {p1 + s1, 1.0f, b1},
                                                 {p0 - s0, -1.0f, b0}, {p1 + s1, 1.0f, b1}, {p1 - s1, -1.0f, b1}});
        }
    }
}

void KRLightningBolts::submit(const Camera& camera)
{
    const std::size_t bytes = m_vertices.size() * sizeof(Vertex);
    m_ribbons->write(m_vertices.data(), bytes);
    KRRhiShaderProgram& native = *m_program->program;
    native.setMat4("view", glm::lookAt(camera.position, camera.position + camera.forward, camera.up));
    native.setMat4("projection", camera.projection);
    native.setVec3("boltColor", KRLightningLight::g_color);
    native.setFloat("boltIntensity", 10.0f);
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(ribbonPipeline(*m_program)));
    cmd.setVertexBuffer(0, *m_ribbons);
    cmd.draw(static_cast<int>(bytes / sizeof(Vertex)), 1, 0);
}
