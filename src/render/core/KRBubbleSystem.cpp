#include "render/core/KRBubbleSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/Camera.h"
#include "render/core/KRWaterLevels.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

namespace {

constexpr float kTwoPi = 6.28318f;
constexpr float kMinimumDepth = 8.0f;      // water shallower than this spawns no ambient bubbles
constexpr float kSpawnReach = 128.0f;
constexpr float kPopBelowSurface = 0.1f;
constexpr float kUnderWaterMargin = 0.25f;
constexpr int kSpawnAttempts = 5;
constexpr int kFloatsPerInstance = 5;

// Four points 32 units around the viewer, at 0, 1.57, 3.14 and 4.71 radians.
constexpr float kNeighbours[4][2] = {
    {32.0f, 0.0f}, {0.0254808f, 31.99999f}, {-31.99996f, 0.0509615f}, {-0.0764461f, -31.99991f}};

double& bubbleClock()
{
    static double clock = 0.0;
    return clock;
}

double& moteClock()
{
    static double clock = 0.0;
    return clock;
}

KRRhiPipelineDesc batchPipeline(KRRhiShaderProgram& program)
{
    KRRhiPipelineDesc desc;
    desc.program = &program;
    KRRhiVertexLayout& layout = desc.layout;
    layout.bufferCount = 2;
    layout.buffers[0] = {20, KRRhiPerVertex};
    layout.buffers[1] = {20, KRRhiPerInstance};
    layout.attributeCount = 5;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    layout.attributes[1] = {1, 0, 12, KRRhiVertexFormat::Float2};
    layout.attributes[2] = {2, 1, 0, KRRhiVertexFormat::Float3};
    layout.attributes[3] = {3, 1, 12, KRRhiVertexFormat::Float};
    layout.attributes[4] = {4, 1, 16, KRRhiVertexFormat::Float};
    desc.fixedFunction = KRRhiFixedFunction{};
    KRRhiFixedFunction& state = *desc.fixedFunction;
    state.depth = {true, false, KRRhiCompare::Less};
    state.blend = true;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::SrcAlpha;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::OneMinusSrcAlpha;
    state.cull = 0;
    return desc;
}

glm::mat4 viewOf(const Camera& camera)
{
    return glm::lookAt(camera.position, camera.position + camera.forward, camera.up);
}

} // namespace

KRBubbleSystem::KRBubbleSystem(KRRhiDevice& device, std::string shaderFolder)
    : m_device(device), m_shaderFolder(std::move(shaderFolder)), m_rng(std::random_device{}())
{
    m_nextBurst = 0.5f + 2.0f * uniform();
}

KRBubbleSystem::~KRBubbleSystem() = default;

void KRBubbleSystem::resetClocks()
{
    bubbleClock() = 0.0;
    moteClock() = 0.0;
}

float KRBubbleSystem::uniform()
{
    return m_random ? m_random() : m_unit(m_rng);
}

void KRBubbleSystem::initializeDevice()
{
    if (m_gpuReady) return;
    try {
        m_program = std::make_unique<ShaderProgram>(m_device, m_shaderFolder + "/bubble.vs",
                                                    m_shaderFolder + "/bubble.fs", "", "");
    } catch (const std::exception& error) {
        std::cout << "Failed to create bubble shader: " << error.what() << "\n";
        return;
    }
    const float vertices[] = {-0.5f, -0.5f, 0.0f, 0.0f, 0.0f, 0.5f, -0.5f, 0.0f, 1.0f, 0.0f,
                              0.5f,  0.5f,  0.0f, 1.0f, 1.0f, -0.5f, 0.5f, 0.0f, 0.0f, 1.0f};
    const std::uint32_t indices[] = {0, 1, 2, 2, 3, 0};
    KRRhiBufferDesc desc;
    desc.size = sizeof(vertices);
    m_quadVertices = m_device.createBuffer(desc, vertices, "Bubble quad vertices");
    desc.kind = KRRhiIndexData;
    desc.size = sizeof(indices);
    m_quadIndices = m_device.createBuffer(desc, indices, "Bubble quad indices");
    desc.kind = KRRhiVertexData;
    desc.usage = KRRhiBufferDynamic;
    desc.size = 0;
    m_instances = m_device.createBuffer(desc, nullptr, "Bubble instances");
    m_gpuReady = true;
}

KRBubbleSystem::Bubble* KRBubbleSystem::deadBubble()
{
    const auto found = std::find_if(m_bubbles.begin(), m_bubbles.end(), [](const Bubble& b) { return !b.alive; });
    return found == m_bubbles.end() ? nullptr : &*found;
}

KRBubbleSystem::SurfaceRipple* KRBubbleSystem::deadRipple()
{
    const auto found =
        std::find_if(m_ripples.begin(), m_ripples.end(), [](const SurfaceRipple& r) { return !r.alive; });
    return found == m_ripples.end() ? nullptr : &*found;
}

void KRBubbleSystem::update(const glm::vec3& cameraPosition, float dt, const KRWaterLevels* water)
{
    if (!enabled) return;
    initializeDevice();
    bubbleClock() += dt;
    updateBubbles(dt, bubbleClock());
    updateRipples(dt);
    const float waterTop = water ? water->highestLevelAt(cameraPosition.x, cameraPosition.z) : -1e9f;
    const bool underWater = water && cameraPosition.y < waterTop - kUnderWaterMargin;
    updateMotes(cameraPosition, underWater, waterTop, dt);
    maybeBurst(cameraPosition, dt, water);
}

void KRBubbleSystem::maybeBurst(const glm::vec3& c, float dt, const KRWaterLevels* water)
{
    m_burstTimer += dt;
    if (m_burstTimer < m_nextBurst) return;
    m_burstTimer = 0.0f;
    m_nextBurst = 0.5f + 2.5f * uniform();
    if (!water) return;
    bool wet = !water->planeLevelsAt(c.x, c.z).empty();
    for (const auto& offset : kNeighbours)
        wet = wet || !water->planeLevelsAt(c.x + offset[0], c.z + offset[1]).empty();
    if (wet) spawnBubbleBurst(c, *water);
}

bool KRBubbleSystem::findSpawnPoint(const glm::vec3& c, const KRWaterLevels& water, glm::vec3& point, float& surface)
{
    if (!groundHeightAt) return false;
    for (int attempt = 0; attempt < kSpawnAttempts; ++attempt) {
        const float angle = kTwoPi * uniform();
        const float distance = kSpawnReach * uniform();
        const float x = c.x + std::cos(angle) * distance;
        const float z = c.z + std::sin(angle) * distance;
        const std::vector<float> levels = water.planeLevelsAt(x, z);
        if (levels.empty()) continue;
        const float ground = groundHeightAt(x, z);
        for (const float level : levels) {
            if (level - ground >= kMinimumDepth) {
                point = {x, ground + 0.5f, z};
                surface = level;
                return true;
            }
        }
    }
    return false;
}

void KRBubbleSystem::spawnBubbleBurst(const glm::vec3& centre, const KRWaterLevels& water)
{
    glm::vec3 point;
    float surface = 0.0f;
    if (!findSpawnPoint(centre, water, point, surface)) return;
    const int count = 2 + int(5.0f * uniform());
    for (int i = 0; i < count; ++i) spawnBubble(point, surface);
}

void KRBubbleSystem::spawnBubble(const glm::vec3& position, float surface)
{
    Bubble* slot = deadBubble();
    Bubble& b = slot ? *slot : m_bubbles[0];
    b.position = position + glm::vec3((uniform() - 0.5f) * 4.0f, 0.0f, (uniform() - 0.5f) * 4.0f);
    const float s = uniform();
    b.size = 0.3f + 1.2f * s * s;
    b.riseSpeed = 6.0f + 6.0f * (1.5f - b.size);
    b.wobblePhase = kTwoPi * uniform();
    b.wobbleX = 0.5f + 1.5f * uniform();
    b.wobbleZ = 0.5f + 1.5f * uniform();
    b.surface = surface;
    b.age = 0.0f;
    b.alive = true;
}

void KRBubbleSystem::spawnBubbleBurstAt(const glm::vec3& position, float surface, int count, float minSize,
                                        float maxSize, float speedScale)
{
    if (!enabled) return;
    initializeDevice();
    for (int i = 0; i < count; ++i) {
        Bubble* slot = deadBubble();
        Bubble& b = slot ? *slot : m_bubbles[0];
        b.position = position + glm::vec3((uniform() - 0.5f) * 3.0f, (uniform() - 0.5f) * 1.5f, (uniform() - 0.5f) * 3.0f);
        b.size = minSize + uniform() * (maxSize - minSize);
        b.riseSpeed = (6.0f + 6.0f * (1.5f - b.size)) * speedScale;
        b.wobblePhase = kTwoPi * uniform();
        b.wobbleX = 1.0f + 2.0f * uniform();
        b.wobbleZ = 1.0f + 2.0f * uniform();
        b.surface = surface;
        b.age = 0.0f;
        b.alive = true;
    }
}

bool KRBubbleSystem::spawnTrailBubble(const glm::vec3& position, float surface, const glm::vec3& velocity)
{
    if (!enabled) return false;
    initializeDevice();
    Bubble* slot = deadBubble();
    if (!slot) return false;
    Bubble& b = *slot;
    b.position = position + glm::vec3((uniform() - 0.5f) * 0.8f, (uniform() - 0.5f) * 0.8f, (uniform() - 0.5f) * 0.8f);
    b.size = 0.15f + 0.25f * uniform();
    b.riseSpeed = 4.0f + 4.0f * uniform();
    b.wobblePhase = kTwoPi * uniform();
    b.wobbleX = 0.3f + 0.5f * uniform() + 0.1f * std::abs(velocity.x);
    b.wobbleZ = 0.3f + 0.5f * uniform() + 0.1f * std::abs(velocity.z);
    b.surface = surface;
    b.age = 0.0f;
    b.alive = true;
    return true;
}

void KRBubbleSystem::createRipple(float x, float z, float size)
{
    SurfaceRipple* slot = deadRipple();
    SurfaceRipple& r = slot ? *slot : m_ripples[0];
    r = {x, z, 0.0f, 5.0f + 15.0f * size, 0.1f + 0.1f * size, true};
}

void KRBubbleSystem::updateBubbles(float dt, double clock)
{
    const float t = float(clock);
    for (Bubble& b : m_bubbles) {
        if (!b.alive) continue;
        b.age += dt;
        b.position.y += b.riseSpeed * dt;
        b.position.x += b.wobbleX * std::sin(3.0f * (b.wobblePhase + t)) * dt;
        b.position.z += b.wobbleZ * std::cos(2.5f * (b.wobblePhase + t) + 0.7f) * dt;
        if (b.position.y < b.surface - kPopBelowSurface) continue;
        createRipple(b.position.x, b.position.z, b.size);
        if (onBubblePop) onBubblePop({b.position.x, b.surface, b.position.z}, b.size);
        b.alive = false;
    }
}

void KRBubbleSystem::updateRipples(float dt)
{
    for (SurfaceRipple& r : m_ripples) {
        if (!r.alive) continue;
        r.age += dt / kRippleSeconds;
        if (r.age >= 1.0f) r.alive = false;
    }
}

void KRBubbleSystem::updateMotes(const glm::vec3& c, bool underWater, float waterTop, float dt)
{
    m_presence += ((underWater ? 1.0f : 0.0f) - m_presence) * std::min(4.0f * dt, 1.0f);
    m_motesActive = m_presence > 0.01f;
    m_waterTop = waterTop;
    if (!m_motesActive) {
        m_motesSeeded = false;
        return;
    }
    if (!m_motesSeeded) seedMotes(c);
    moteClock() += dt;
    const float T = float(moteClock());
    const float driftX = 0.35f * std::sin(0.07f * T), driftZ = 0.35f * std::cos(0.05f * T);
    for (Mote& m : m_motes) {
        m.position.x += (m.velocity.x + driftX) * dt;
        m.position.z += (m.velocity.z + driftZ) * dt;
        m.position.y += m.velocity.y * dt + 0.04f * std::sin(0.6f * T + m.phase) * dt;
        const glm::vec3 offset = m.position - c;
        if (glm::dot(offset, offset) > kCloudRadius * kCloudRadius) m.position = c + offset * -0.92f;
        if (m.position.y > m_waterTop - 0.5f) m.position.y = m_waterTop - 0.5f - 2.0f * uniform();
    }
}

void KRBubbleSystem::seedMotes(const glm::vec3& c)
{
    constexpr float kFullTurn = 6.2831853f;
    m_motes.resize(kMotes);
    for (Mote& m : m_motes) {
        const float r = kCloudRadius * std::cbrt(uniform());
        const float a = kFullTurn * uniform();
        const float k = 2.0f * uniform() - 1.0f;
        const float h = r * std::sqrt(std::max(1.0f - k * k, 0.0f));
        m.position = c + glm::vec3(std::cos(a) * h, k * r, std::sin(a) * h);
        m.velocity = {(uniform() - 0.5f) * 0.6f, -0.08f - 0.12f * uniform(), (uniform() - 0.5f) * 0.6f};
        const float s = uniform();
        m.size = 0.1f + 0.45f * s * s;
        m.phase = kFullTurn * uniform();
        m.brightness = 0.35f + 0.65f * uniform();
    }
    m_motesSeeded = true;
}

void KRBubbleSystem::render(const Camera* camera, float time)
{
    if (!enabled || !camera || !m_gpuReady || !m_program) return;
    renderMotes(*camera, time);
    m_batch.clear();
    for (const Bubble& b : m_bubbles)
        if (b.alive) m_batch.insert(m_batch.end(), {b.position.x, b.position.y, b.position.z, b.size, b.age});
    KRRhiShaderProgram& program = *m_program->program;
    const glm::vec3 right = glm::normalize(glm::cross(camera->forward, camera->up));
    program.setMat4("view", viewOf(*camera));
    program.setMat4("projection", camera->projection);
    program.setFloat("time", time);
    program.setVec3("cameraRight", right);
    program.setVec3("cameraUp", glm::cross(right, camera->forward));
    drawBatch(m_batch);
}

void KRBubbleSystem::renderMotes(const Camera& camera, float time)
{
    if (!m_motesActive || !m_motesSeeded) return;
    m_batch.clear();
    for (const Mote& m : m_motes)
        m_batch.insert(m_batch.end(), {m.position.x, m.position.y, m.position.z, m.size, m.brightness * m_presence});
    KRRhiShaderProgram& program = *m_program->program;
    const glm::vec3 right = glm::normalize(glm::cross(camera.forward, camera.up));
    program.setMat4("view", viewOf(camera));
    program.setMat4("projection", camera.projection);
    program.setFloat("time", time);
    program.setInt("isMote", 1);
    program.setVec3("cameraRight", right);
    program.setVec3("cameraUp", glm::cross(right, camera.forward));
    program.setVec3("cameraPos", camera.position);
    program.setFloat("cloudRadius", kCloudRadius);
    drawBatch(m_batch);
    program.setInt("isMote", 0);
}

void KRBubbleSystem::drawBatch(const std::vector<float>& instances)
{
    if (instances.size() < std::size_t(kFloatsPerInstance)) return;
    m_instances->write(instances.data(), instances.size() * sizeof(float));
    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline(batchPipeline(*m_program->program)));
    cmd.setVertexBuffer(0, *m_quadVertices);
    cmd.setVertexBuffer(1, *m_instances);
    cmd.setIndexBuffer(*m_quadIndices, KRRhiIndexFormat::UInt32);
    cmd.drawIndexed(6, int(instances.size() / kFloatsPerInstance), 0, 0);
}

void KRBubbleSystem::getRippleData(std::vector<glm::vec3>& positions, std::vector<float>& strengths) const
{
    positions.clear();
    strengths.clear();
    for (const SurfaceRipple& r : m_ripples) {
        if (!r.alive) continue;
        positions.emplace_back(r.x, r.z, r.age);
        strengths.push_back(r.radius * r.strength);
    }
}
