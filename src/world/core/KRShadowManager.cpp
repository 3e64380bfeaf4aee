// Shadow manager: depth maps, programs and the sun and flashlight light frames.
#include "world/core/KRShadowManager.h"

#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <iostream>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

bool KRShadowManager::s_classic_object_shadows_active = false;

namespace {

constexpr float kElevationFloor = 0.06f;
constexpr double kCycleSteps = 207360.0;
constexpr int kDepthFormatUsage = KRRhiUsageSampled | KRRhiUsageDepth;

float roundUpTo64(float value) { return std::ceil(value / 64.0f) * 64.0f; }

// Up vector of a look-at along the direction: world z when it is nearly vertical.
glm::vec3 upFor(const glm::vec3& unitDirection, float verticalLimit)
{
    return std::abs(unitDirection.y) > verticalLimit ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace

KRShadowManager::KRShadowManager(KRShadowMapSizes sizes) : m_sizes(sizes) {}

KRShadowManager::~KRShadowManager() = default;

void KRShadowManager::initialize(KRRhiDevice& device, const std::filesystem::path& shaderFolder)
{
    m_device = &device;
    std::cout << "Initializing shadow manager..." << std::endl;
    staticMap = createDepthMap(m_sizes.staticSide, "Static shadow map");
    localMap = createDepthMap(m_sizes.localSide, "Local shadow map");
    flashlightMap = createDepthMap(m_sizes.flashlightSide, "Flashlight shadow map");
    const std::string fragment = (shaderFolder / "shadow_depth.fs").generic_string();
    const auto build = [&](const char* vertexName, std::unique_ptr<ShaderProgram>& program, const char* done) {
        program = std::make_unique<ShaderProgram>(device, (shaderFolder / vertexName).generic_string(), fragment,
                                                  std::string(), std::string());
        std::cout << done << std::endl;
    };
    try {
        std::cout << "Loading shadow shaders from: " << (shaderFolder / "shadow_depth.vs").generic_string() << " and "
                  << fragment << std::endl;
        build("shadow_depth.vs", shadowProgram, "Shadow shader loaded successfully");
        build("shadow_depth_instanced.vs", instancedShadowProgram, "Instanced shadow shader loaded successfully");
        build("shadow_depth_animated.vs", animatedShadowProgram, "Animated shadow shader loaded successfully");
    } catch (const std::exception& error) {
        std::cout << "Failed to load shadow shader: " << error.what() << std::endl;
        return;
    }
    setLightDirection({0.0f, -1.0f, 0.0f});
    std::cout << "Shadow manager initialized successfully" << std::endl;
}

KRShadowManager::DepthMap KRShadowManager::createDepthMap(int side, const char* label)
{
    DepthMap map;
    if (m_device == nullptr) return map;
    KRRhiTextureDesc desc;
    desc.format = KRRhiFormat::Depth24;
    desc.width = side;
    desc.height = side;
    desc.usage = kDepthFormatUsage;
    desc.sampler.wrapS = 3;
    desc.sampler.wrapT = 3;
    desc.sampler.borderColor = 2; // outside the map reads as fully lit
    map.texture = m_device->createTexture(desc, label);
    if (!map.texture) return map;
    map.texture->upload(0, 0, nullptr, KRRhiMipSizeBytes(desc.format, side, side));
    KRRhiRenderTargetDesc target;
    target.depth.texture = map.texture.get();
    map.target = m_device->createRenderTarget(target, label);
    return map;
}

glm::vec3 KRShadowManager::directionToSun(const glm::vec3& direction)
{
    const float up = direction.y > -kElevationFloor ? kElevationFloor : -direction.y;
    return glm::normalize(glm::vec3(-direction.x, up, -direction.z));
}

void KRShadowManager::setLightDirection(const glm::vec3& direction)
{
    lightDirection = glm::normalize(direction);
    shadingLightDirection = lightDirection;
    moveLightPosition();
}

void KRShadowManager::moveLightPosition()
{
    if (hasStaticFrame) lightPosition = sceneCenter + lightDistance * directionToSun(lightDirection);
}

void KRShadowManager::setTerrainHeightRange(float minHeight, float maxHeight)
{
    terrainMinHeight = minHeight;
    terrainMaxHeight = maxHeight;
    std::cout << "Shadow manager terrain height range set: " << minHeight << " to " << maxHeight << std::endl;
}

void KRShadowManager::followCycle(const glm::vec3& cycleDirection, const glm::vec3& startDirection,
                                  double cyclePosition)
{
    const double step = std::floor((cyclePosition - std::floor(cyclePosition)) * kCycleSteps) / kCycleSteps;
    const double angle = 2.0 * 3.14159265358979323846 * step;
    const glm::dvec3 start = glm::normalize(glm::dvec3(startDirection));
    glm::dvec3 turned(start.x * std::cos(angle) - start.y * std::sin(angle),
                      start.x * std::sin(angle) + start.y * std::cos(angle), start.z);
    turned = glm::normalize(turned);
    if (turned.y >= 0.0) turned = -turned;
    lightDirection = glm::normalize(glm::vec3(turned));
    moveLightPosition();
    glm::vec3 shading = glm::normalize(cycleDirection);
    shadingLightDirection = shading.y >= 0.0f ? -shading : shading;
}

KRShadowManager::StaticLightFrame KRShadowManager::buildLightFrame(const glm::vec3& center, float radius) const
{
    StaticLightFrame frame;
    const glm::vec3 toSun = directionToSun(lightDirection);
    frame.lightDistance = 4.0f * radius + std::max(terrainMaxHeight - terrainMinHeight, 100.0f);
    frame.lightPosition = center + frame.lightDistance * toSun;
    // An overhead sun makes the world y axis useless as up; world z serves as for the other frames.
    frame.view = glm::lookAtRH(frame.lightPosition, center, upFor(toSun, 0.999f));
    glm::vec3 low(1e30f);
    glm::vec3 high(-1e30f);
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 point(center.x + ((corner & 1) ? radius : -radius),
                              (corner & 2) ? terrainMaxHeight + 1024.0f : terrainMinHeight - 64.0f,
                              center.z + ((corner & 4) ? radius : -radius));
        const glm::vec3 inView(frame.view * glm::vec4(point, 1.0f));
        low = glm::min(low, inView);
        high = glm::max(high, inView);
    }
    const float margin = std::max(0.01f * radius, 16.0f);
    const float nearPlane = std::max(-high.z - margin, 0.1f);
    const float farPlane = margin - low.z;
    frame.projection =
        glm::orthoRH_NO(low.x - margin, high.x + margin, low.y - margin, high.y + margin, nearPlane, farPlane);
    frame.lightSpaceMatrix = frame.projection * frame.view;
    frame.depthRange = farPlane - nearPlane;
    frame.sceneCenter = center;
    frame.lightDirection = lightDirection;
    if (shadowDebug) {
        std::cout << "Light matrix debug:\n  Scene center: (" << center.x << ", " << center.y << ", " << center.z
                  << ")\n  Scene size: " << radius << "\n  Sun elevation (to-sun Y): " << toSun.y << "\n  Ortho bounds: ["
                  << low.x - margin << " to " << high.x + margin << "] x [" << low.y - margin << " to "
                  << high.y + margin << "], near=" << nearPlane << ", far=" << farPlane << std::endl;
    }
    return frame;
}

void KRShadowManager::applyLightFrame(const StaticLightFrame& frame)
{
    lightView = frame.view;
    lightProjection = frame.projection;
    lightSpaceMatrix = frame.lightSpaceMatrix;
    lightPosition = frame.lightPosition;
    depthRange = frame.depthRange;
    sceneCenter = frame.sceneCenter;
    lightDistance = frame.lightDistance;
    bakedLightDirection = frame.lightDirection;
    hasStaticFrame = true;
}

KRShadowManager::LocalLightFrame KRShadowManager::localLightFrame(const glm::vec3& center, float halfSize,
                                                                  const glm::vec3& direction, float minHeight,
                                                                  float maxHeight, int resolution)
{
    const glm::vec3 d = glm::normalize(direction);
    const glm::vec3 toSun = glm::normalize(glm::vec3(-d.x, std::max(-d.y, kElevationFloor), -d.z));
    const float s = toSun.y;
    const float reach = halfSize * std::sqrt(2.0f) * std::sqrt(std::max(1.0f - s * s, 0.0f));
    LocalLightFrame frame;
    frame.lightDistance = roundUpTo64(std::max((maxHeight + 256.0f - center.y + reach) / s + 32.0f, 400.0f));
    const float below = center.y - minHeight;
    frame.farPlane = roundUpTo64(std::max(std::max(below, 0.0f) + frame.lightDistance + 600.0f,
                                          (below + reach) / s + frame.lightDistance + 32.0f));
    const glm::vec3 up = upFor(toSun, 0.999f);
    const glm::mat4 projection = glm::orthoRH_NO(-halfSize, halfSize, -halfSize, halfSize, 0.1f, frame.farPlane);
    // Snap the centre to whole texels of the light view so the map's edges do not shimmer.
    const float texel = 2.0f * halfSize / static_cast<float>(std::max(resolution, 1));
    const glm::mat4 originView = glm::lookAtRH(toSun * frame.lightDistance, glm::vec3(0.0f), up);
    glm::vec4 inView = originView * glm::vec4(center, 1.0f);
    inView.x = std::floor(inView.x / texel) * texel;
    inView.y = std::floor(inView.y / texel) * texel;
    const glm::vec3 snapped(glm::inverse(originView) * inView);
    frame.lightPosition = snapped + toSun * frame.lightDistance;
    frame.lightSpaceMatrix = projection * glm::lookAtRH(frame.lightPosition, snapped, up);
    return frame;
}

void KRShadowManager::calculateDynamicLightMatrices(const glm::vec3& center, float halfSize)
{
    const LocalLightFrame frame =
        localLightFrame(center, halfSize, lightDirection, terrainMinHeight, terrainMaxHeight, m_sizes.localSide);
    localLightSpaceMatrix = frame.lightSpaceMatrix;
    localDepthRange = frame.farPlane - frame.nearPlane;
    if (shadowDebug) {
        std::cout << "Dynamic light matrix debug:\n  Player center: (" << center.x << ", " << center.y << ", "
                  << center.z << ")\n  Dynamic size: " << halfSize << " (ortho bounds: -" << halfSize << " to +"
                  << halfSize << ")\n  Light distance: " << frame.lightDistance
                  << "\n  Near/Far planes: " << frame.nearPlane << " / " << frame.farPlane << std::endl;
    }
}

void KRShadowManager::calculateFlashlightMatrices(const glm::vec3& position, const glm::vec3& direction)
{
    flashlightPosition = position;
    flashlightDirection = glm::normalize(direction);
    const glm::vec3 right = glm::cross(flashlightDirection, glm::vec3(0.0f, 1.0f, 0.0f));
    flashlightRight = glm::dot(right, right) < 0.0001f
                          ? glm::normalize(glm::cross(flashlightDirection, glm::vec3(1.0f, 0.0f, 0.0f)))
                          : glm::normalize(right);
    flashlightProjection = glm::perspectiveRH_NO(glm::radians(2.0f * flashlightOuterAngle), 1.0f, 2.0f, flashlightRange);
    flashlightView = glm::lookAtRH(position, position + flashlightDirection, upFor(flashlightDirection, 0.99f));
    flashlightSpaceMatrix = flashlightProjection * flashlightView;
}

KRViewerTorch::Source KRShadowManager::viewerTorch() const
{
    KRViewerTorch::Source torch;
    torch.spaceMatrix = flashlightSpaceMatrix;
    torch.position = flashlightPosition;
    torch.direction = flashlightDirection;
    torch.right = flashlightRight;
    torch.beamSeparation = flashlightBeamSeparation;
    torch.convergence = flashlightConvergence;
    torch.coneAngleDegrees = flashlightConeAngle;
    torch.outerAngleDegrees = flashlightOuterAngle;
    torch.range = flashlightRange;
    torch.brightness = flashlightBrightness;
    torch.color = flashlightColor;
    torch.shadowMap = flashlightMap.texture.get();
    return torch;
}

KRFlashlightState KRShadowManager::flashlightState() const
{
    const KRViewerTorch::Source torch = viewerTorch();
    KRFlashlightState state;
    state.spaceMatrix = torch.spaceMatrix;
    state.position = torch.position;
    state.direction = torch.direction;
    state.right = torch.right;
    state.beamSeparation = torch.beamSeparation;
    state.convergence = torch.convergence;
    state.coneAngleDegrees = torch.coneAngleDegrees;
    state.outerAngleDegrees = torch.outerAngleDegrees;
    state.range = torch.range;
    state.brightness = torch.brightness;
    state.colour = torch.color;
    state.shadowMap = torch.shadowMap;
    return state;
}

float KRShadowManager::shadowReachFactor() const
{
    const float s = lightDirection.y > -kElevationFloor ? kElevationFloor : -lightDirection.y;
    return std::min(std::sqrt(std::max(1.0f - s * s, 0.0f)) / s, 4.0f);
}

bool KRShadowManager::ensureStaticBackBuffer()
{
    if (!staticBackMap.usable()) {
        std::cout << "[ShadowManager] Allocating the static shadow back buffer for a moving sun" << std::endl;
        staticBackMap = createDepthMap(m_sizes.staticSide, "Static shadow map (back)");
    }
    return staticBackMap.usable();
}

void KRShadowManager::forgetStaticScene()
{
    m_staticSceneKnown = false;
    rebakeInProgress = false;
    m_staticCasters.clear();
    m_staticCallback = nullptr;
}
