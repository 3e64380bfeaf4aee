#include "legacy/assets/V2Sky.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <istream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/KRClock.h"
#include "legacy/KRByteCursor.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "platform/KRLogger.h"
#include "render/core/KRAirlight.h"
#include "render/core/KRGeneratedClouds.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/core/KRGeometry.h"

namespace {

constexpr float kCloudRepeat = 12.0f;      // the cloud texture repeats this often across the plane
constexpr double kCloudScrollRate = 0.0005; // texture widths per second
constexpr std::size_t kCubeFaceBytes = 65536;
// Texture units: the sky image and the (unread) sky cube take unit 0.
constexpr int kStarfieldUnit = 1;
constexpr int kCloudTextureBUnit = 1;
constexpr int kFogMapUnit = 5;

const std::array<glm::vec2, 6> kBaseCloudUVs = {{{0, 0}, {kCloudRepeat, 0}, {kCloudRepeat, kCloudRepeat},
                                                  {kCloudRepeat, kCloudRepeat}, {0, kCloudRepeat}, {0, 0}}};

glm::vec3 fieldsOf(std::uint16_t pixel)
{
    return glm::vec3((pixel >> 10) & 31, (pixel >> 5) & 31, pixel & 31) / 31.0f;
}

// The flat cloud plane (two triangles) followed by the 36 corners of the sky cube.
std::vector<glm::vec3> skyVertices()
{
    const float e = V2Sky::kPlaneExtent, h = V2Sky::kPlaneHeight;
    std::vector<glm::vec3> v = {{-e, h, -e}, {e, h, -e}, {e, h, e}, {e, h, e}, {-e, h, e}, {-e, h, -e}};
    const float s = V2Sky::kPlaneExtent;
    const glm::vec3 c[8] = {{-s, -s, -s}, {s, -s, -s}, {s, s, -s}, {-s, s, -s},
                            {-s, -s, s},  {s, -s, s},  {s, s, s},  {-s, s, s}};
    const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7}, {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
    for (const auto& f : faces)
        for (int corner : {f[0], f[1], f[2], f[2], f[3], f[0]}) v.push_back(c[corner]);
    return v;
}

KRRhiVertexLayout positionsLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0] = {12, KRRhiPerVertex};
    layout.attributeCount = 1;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    return layout;
}

KRRhiVertexLayout positionsAndUVsLayout()
{
    KRRhiVertexLayout layout = positionsLayout();
    layout.bufferCount = 2;
    layout.buffers[1] = {8, KRRhiPerVertex};
    layout.attributeCount = 2;
    layout.attributes[1] = {1, 1, 0, KRRhiVertexFormat::Float2};
    return layout;
}

std::vector<std::uint16_t> readSkyPixels(std::istream& stream)
{
    std::vector<std::uint8_t> bytes(V2Sky::kImageBytes);
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(stream.gcount(), 0)));
    std::vector<std::uint16_t> pixels(bytes.size() / 2);
    KRByteCursor cursor(bytes, "sky image");
    cursor.getUint16Array(pixels.data(), pixels.size(), "sky pixels");
    return pixels;
}

} // namespace

V2Sky::V2Sky(KRRhiDevice& device, std::istream& stream, const std::string& shaderFolder)
    : V2Sky(device,
            std::make_shared<KRTexture>(readSkyPixels(stream), std::size_t(kImageSide) * kImageSide, kImageSide,
                                        kImageSide, false, false, 1),
            shaderFolder)
{
}

V2Sky::V2Sky(KRRhiDevice& device, std::shared_ptr<KRTexture> image, const std::string& shaderFolder)
    : m_device(device), m_image(std::move(image)), m_dome(s_domeSky), m_cloudUVs(kBaseCloudUVs)
{
    buildShaders(shaderFolder);
    deriveZenithColor();
    loadIntoHardwareMemory();
}

V2Sky::~V2Sky() = default;

bool V2Sky::s_domeSky = false;

void V2Sky::setSkyType(const std::string& type)
{
    s_domeSky = type == "dome";
    if (!s_domeSky && !type.empty() && type != "flat")
        krConsoleLine() << "Warning: Unknown sky type '" << type << "', defaulting to flat\n";
}

V2Sky::DomeGeometry V2Sky::generateDomeGeometry(int segments)
{
    DomeGeometry dome;
    if (segments < 2) return dome;
    const int n = segments, h = segments / 2;
    const auto position = [&](int i, int j) {
        const float phi = static_cast<float>(i) / h * glm::half_pi<float>();
        const float theta = static_cast<float>(j) / n * glm::two_pi<float>();
        return glm::vec3(kDomeRadius * std::cos(phi) * std::cos(theta), kDomeRadius * std::sin(phi) + kDomeLift,
                         kDomeRadius * std::cos(phi) * std::sin(theta));
    };
    const auto uv = [&](int i, int j) { return glm::vec2(static_cast<float>(j) / n, static_cast<float>(i) / h); };
    dome.positions.reserve(static_cast<std::size_t>(6) * n * h);
    dome.uvs.reserve(dome.positions.capacity());
    for (int i = 0; i < h; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::pair<int, int> corners[6] = {{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}};
            for (const auto& [ring, column] : corners) {
                dome.positions.push_back(position(ring, column));
                dome.uvs.push_back(uv(ring, column));
            }
        }
    }
    return dome;
}

KRRhiFixedFunction V2Sky::skyState()
{
    KRRhiFixedFunction state;
    state.depth.test = true;
    state.depth.write = false;
    state.depth.compare = KRRhiCompare::LessEqual;
    state.blend = false;
    state.srcColor = state.srcAlpha = KRRhiBlendFactor::One;
    state.dstColor = state.dstAlpha = KRRhiBlendFactor::Zero;
    state.writeMask = 15;
    state.cull = 0;
    state.fill = 0;
    state.lineWidth = 1.0f;
    return state;
}

float V2Sky::sunsetGlowFor(const glm::vec3& sunDirection)
{
    const float elevation = glm::degrees(std::asin(std::clamp(sunDirection.y, -1.0f, 1.0f)));
    const float t = std::clamp((std::fabs(elevation) - 5.0f) / 10.0f, 0.0f, 1.0f);
    return 1.0f - t * t * (3.0f - 2.0f * t);
}

void V2Sky::buildShaders(const std::string& shaderFolder)
{
    const std::filesystem::path folder(shaderFolder);
    const auto in = [&folder](const char* name) { return (folder / name).string(); };
    m_skyShader = std::make_unique<ShaderProgram>(m_device, in("sky.vs"), in("sky.fs"), "", "");
    m_cloudShader = std::make_unique<ShaderProgram>(m_device, in("sky_clouds.vs"), in("sky_clouds.fs"), "", "");
}

void V2Sky::deriveZenithColor()
{
    const auto& pixels = m_image->pixels();
    if (pixels.empty()) return;
    std::vector<std::pair<float, glm::vec3>> texels;
    texels.reserve(pixels.size());
    for (std::uint16_t pixel : pixels) {
        const glm::vec3 c = fieldsOf(pixel);
        texels.emplace_back(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, c);
    }
    const std::size_t k = texels.size() < 3 ? 1 : texels.size() / 3;
    std::nth_element(texels.begin(), texels.begin() + static_cast<std::ptrdiff_t>(k - 1), texels.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    glm::vec3 sum(0.0f);
    for (std::size_t i = 0; i < k; ++i) sum += texels[i].second;
    m_zenithColor = sum / static_cast<float>(k);
}

void V2Sky::loadIntoHardwareMemory()
{
    if (m_dome) m_domeGeometry = generateDomeGeometry(kDomeSegments);
    m_lastCloudTime = krClockSeconds();
    m_cloudScroll = 0.0f;

    const std::vector<glm::vec3> vertices = skyVertices();
    m_vertices = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, vertices.size() * sizeof(glm::vec3)},
                                       vertices.data(), "Sky vertices");
    m_cloudUVBuffer = m_device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, sizeof(m_cloudUVs)}, m_cloudUVs.data(),
                                            "Sky cloud UVs");

    m_skyShader->program->setInt("skybox", 0);
    m_image->ensureLoadedToGPU();

    KRRhiTextureDesc cube;
    cube.kind = KRRhiTextureCube;
    cube.format = KRRhiFormat::R8;
    cube.width = cube.height = kImageSide;
    cube.mipLevels = 0;
    cube.sampler.minFilter = cube.sampler.magFilter = 1;
    cube.sampler.mipFilter = 2;
    cube.sampler.wrapS = cube.sampler.wrapT = cube.sampler.wrapR = 1;
    m_skyCube = m_device.createTexture(cube, "SkyCube");
    std::vector<std::uint8_t> face(kCubeFaceBytes, 0);
    const auto& pixels = m_image->pixels();
    std::memcpy(face.data(), pixels.data(), std::min(face.size(), pixels.size() * sizeof(std::uint16_t)));
    for (int side = 0; side < 6; ++side) m_skyCube->upload(0, side, face.data(), face.size());
    m_skyCube->generateMips();

    if (m_dome) {
        m_domeVertices = m_device.createBuffer(
            {KRRhiVertexData, KRRhiBufferStatic, m_domeGeometry.positions.size() * sizeof(glm::vec3)},
            m_domeGeometry.positions.data(), "Sky dome vertices");
        m_domeUVs = m_device.createBuffer({KRRhiVertexData, KRRhiBufferStatic, m_domeGeometry.uvs.size() * sizeof(glm::vec2)},
                                          m_domeGeometry.uvs.data(), "Sky dome UVs");
    }
}

void V2Sky::setRGBA(int r, int g, int b, float a)
{
    m_skyColor = glm::vec4(r, g, b, a);
    m_horizonColor = glm::vec3(r, g, b) / 255.0f;
    const glm::vec4 uniform(r / 255.0f, g / 255.0f, b / 255.0f, a);
    m_skyShader->program->setVec4("sky_color", uniform);
    m_cloudShader->program->setVec4("sky_color", uniform);
}

void V2Sky::setBlendTarget(int timeOfDayB, const glm::vec4& colourB, float visibilityB, float blend,
                           KRRhiTexture* cloudTextureB)
{
    m_timeOfDayB = timeOfDayB;
    m_skyColorB = colourB;
    m_visibilityMultiplierB = visibilityB;
    m_timeOfDayBlend = blend;
    m_cloudTextureB = cloudTextureB;
}

void V2Sky::setTimeOfDayPosition(float position, bool continuous, float sunsetGlow)
{
    m_timeOfDayPosition = position;
    m_continuous = continuous;
    m_sunsetGlow = sunsetGlow;
}

void V2Sky::setDerivedColors(const std::array<glm::vec3, 3>& colours) { m_derivedColors = colours; }

void V2Sky::setWeather(float cover, float snowShare, const glm::vec2& windDirection, float windSpeed)
{
    m_weatherCover = cover;
    m_snowShare = snowShare;
    m_windDirection = windDirection;
    m_windSpeed = windSpeed;
}

void V2Sky::setFogData(int zoneCount, KRRhiTexture* fogMap, const std::array<glm::vec3, kMaxFogZones>& colours,
                       const std::array<float, kMaxFogZones>& limits, const std::array<float, kMaxFogZones>& maxOpacities,
                       float terrainWidth, float terrainHeight, float tileWidth)
{
    m_fogZoneCount = zoneCount;
    m_fogMap = fogMap;
    m_fogColours = colours;
    m_fogLimits = limits;
    m_fogMaxOpacities = maxOpacities;
    m_terrainWidth = terrainWidth;
    m_terrainHeight = terrainHeight;
    m_tileWidth = tileWidth;
}

glm::vec3 V2Sky::frameSunDir() const { return KRAirlight::g_sunWorldDir; }

float V2Sky::frameSunsetGlow() const { return m_continuous ? m_sunsetGlow : sunsetGlowFor(frameSunDir()); }

glm::vec3 V2Sky::skyBaseColor(int timeOfDay, const glm::vec4& rgba) const
{
    if (m_cloudMode == KRCloudModeTexture || !m_derivedColors) return glm::vec3(rgba) / 255.0f;
    return glm::clamp((*m_derivedColors)[std::clamp(timeOfDay, 0, 2)], glm::vec3(0.0f), glm::vec3(2.0f));
}

KRRhiTexture* V2Sky::cloudCoverTexture() const
{
    if (!m_cloudsEnabled || m_cloudMode != KRCloudModeGenerated || !m_generatedClouds) return nullptr;
    return m_generatedClouds->mainViewCloudTexture;
}

float V2Sky::clearSkyToward(const glm::vec3& direction) const
{
    const auto& pixels = m_image->pixels();
    if (!m_cloudsEnabled || m_cloudMode != KRCloudModeTexture || pixels.size() * sizeof(std::uint16_t) < kImageBytes)
        return 1.0f;
    const glm::vec3 d = glm::normalize(direction);
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    const float zenithAngle = std::atan2(horizontal, std::max(d.y, 0.001f));
    glm::vec2 unit(1.0f, 0.0f);
    if (horizontal > 0.001f) unit = glm::vec2(d.x, d.z) / horizontal;
    const float offset = static_cast<float>(krClockSeconds() * 0.003);
    constexpr float kDiagonal = 0.7071f, kAngleScale = 1.2732406f;
    const float u = (kDiagonal * unit.x - kDiagonal * unit.y) * zenithAngle * kAngleScale + offset;
    const float v = (kDiagonal * unit.x + kDiagonal * unit.y) * zenithAngle * kAngleScale + offset;
    const int tu = static_cast<int>((u - std::floor(u)) * kImageSide);
    const int tv = static_cast<int>((v - std::floor(v)) * kImageSide);
    glm::vec3 sum(0.0f);
    for (int a : {-2, 0, 2})
        for (int b : {-2, 0, 2}) {
            const int x = ((tu + a) % kImageSide + kImageSide) % kImageSide;
            const int y = ((tv + b) % kImageSide + kImageSide) % kImageSide;
            sum += fieldsOf(pixels[static_cast<std::size_t>(y) * kImageSide + x]);
        }
    const float distance = glm::length(sum / 9.0f - m_zenithColor) * 255.0f;
    return std::max(1.0f - std::min(distance, 80.0f) / 80.0f, 0.2f);
}

void V2Sky::updateClouds(double now)
{
    const float scroll = static_cast<float>(std::fmod(m_cloudScroll + (m_lastCloudTime - now) * kCloudScrollRate, kCloudRepeat));
    for (std::size_t i = 0; i < m_cloudUVs.size(); ++i) m_cloudUVs[i] = kBaseCloudUVs[i] + glm::vec2(scroll);
    m_cloudUVBuffer->write(m_cloudUVs.data(), sizeof(m_cloudUVs));
    m_lastCloudTime = now;
    m_cloudScroll = scroll;
}

void V2Sky::Render(const Camera& camera) { Render(camera, CloudViewMain); }

void V2Sky::Render(const Camera& camera, int cloudView)
{
    RenderSky(camera);
    RenderClouds(camera, cloudView);
}

void V2Sky::RenderClouds(const Camera& camera) { RenderClouds(camera, CloudViewMain); }

namespace {

glm::mat4 orientationOnly(const Camera& camera) { return glm::lookAt(glm::vec3(0.0f), camera.forward, camera.up); }

} // namespace

void V2Sky::setCommonUniforms(ShaderProgram& shader, const Camera& camera) const
{
    KRRhiShaderProgram& p = *shader.program;
    p.setMat4("view", orientationOnly(camera));
    p.setMat4("projection", camera.projection);
    p.setFloat("time", static_cast<float>(krClockSeconds()));
    p.setFloat("rainIntensity", m_rainIntensity);
    p.setFloat("lightningFlash", m_lightningFlash);
    p.setFloat("visibilityMultiplier", m_visibilityMultiplier);
    p.setInt("timeOfDay", m_timeOfDay);
    p.setVec3("horizonColor", m_horizonColor);
    p.setFloat("todPosition", m_timeOfDayPosition);
    p.setBool("todContinuous", m_continuous);
    p.setVec3("sunWorldDir", frameSunDir());
    p.setFloat("sunsetGlow", frameSunsetGlow());
}

void V2Sky::RenderSky(const Camera& camera)
{
    setCommonUniforms(*m_skyShader, camera);
    KRRhiShaderProgram& p = *m_skyShader->program;
    p.setInt("timeOfDayB", m_timeOfDayB);
    const bool fixedColours = m_cloudMode == KRCloudModeTexture || !m_derivedColors;
    const glm::vec3 colour = fixedColours ? glm::vec3(m_skyColor) / 255.0f : skyBaseColor(m_timeOfDay, m_skyColor);
    const glm::vec3 colourB = fixedColours ? glm::vec3(m_skyColorB) / 255.0f : skyBaseColor(m_timeOfDayB, m_skyColorB);
    p.setVec4("sky_color", glm::vec4(colour, m_skyColor.a));
    p.setVec4("sky_colorB", glm::vec4(colourB, m_skyColorB.a));
    p.setFloat("visibilityMultiplierB", m_visibilityMultiplierB);
    p.setFloat("todBlend", m_timeOfDayBlend);
    p.setVec3("sunColor", KRGeometry::s_global_sun_color);
    p.setBool("hdrEnabled", KRGeometry::s_global_hdr_enabled);
    const bool textureClouds = m_cloudsEnabled && m_cloudMode == KRCloudModeTexture;
    p.setFloat("weatherCover", textureClouds ? 1.0f : m_weatherCover);
    // Units are set even without a texture, so no two sampler kinds ever share unit 0.
    p.setInt("starfield", kStarfieldUnit);
    p.bindTexture("starfield", m_starfield);
    p.bindTexture("skybox", m_skyCube.get());

    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline({&p, positionsLayout(), KRRhiTopology::Triangles, skyState()}));
    cmd.setVertexBuffer(0, *m_vertices);
    cmd.draw(36, 1, 6);
}

void V2Sky::RenderClouds(const Camera& camera, int cloudView)
{
    if (!m_cloudsEnabled || m_cloudMode == KRCloudModeNone) return;
    if (m_cloudMode == KRCloudModeGenerated) {
        if (m_generatedClouds) m_generatedClouds->render(cloudFrame(camera, cloudView));
        return;
    }
    drawCloudTexture(camera);
}

void V2Sky::drawCloudTexture(const Camera& camera)
{
    updateClouds(krClockSeconds());
    setCommonUniforms(*m_cloudShader, camera);
    KRRhiShaderProgram& p = *m_cloudShader->program;
    p.setFloat("dawnFogIntensity", m_dawnFogIntensity);
    const bool blending = m_cloudTextureB && m_timeOfDayBlend > 0.0f;
    p.setInt("cloudTextureB", kCloudTextureBUnit);
    p.bindTexture("cloudTextureB", blending ? m_cloudTextureB : nullptr);
    p.setFloat("cloudBlend", blending ? m_timeOfDayBlend : 0.0f);
    p.setVec3("cameraPos", camera.position);
    const bool fog = m_fogZoneCount > 0 && m_fogMap;
    // Zero zones when fog is off, so the zones of an earlier map never linger.
    p.setInt("numFogZones", fog ? std::min(m_fogZoneCount, kMaxFogZones) : 0);
    p.setInt("fogMapTexture", kFogMapUnit);
    p.bindTexture("fogMapTexture", fog ? m_fogMap : nullptr);
    if (fog) {
        p.setFloat("terrainWidth", m_terrainWidth);
        p.setFloat("terrainHeight", m_terrainHeight);
        p.setFloat("tileWidth", m_tileWidth);
        for (int i = 0; i < std::min(m_fogZoneCount, kMaxFogZones); ++i) {
            const std::string index = std::to_string(i) + "]";
            p.setVec3("fogColors[" + index, m_fogColours[i]);
            p.setFloat("fogLimits[" + index, m_fogLimits[i]);
            p.setFloat("fogMaxOpacities[" + index, m_fogMaxOpacities[i]);
        }
    }
    m_image->bind(*m_cloudShader, "basic_texture", 0);

    KRRhiCommandList& cmd = m_device.cmd();
    cmd.setPipeline(m_device.pipeline({&p, positionsAndUVsLayout(), KRRhiTopology::Triangles, skyState()}));
    if (m_dome) {
        cmd.setVertexBuffer(0, *m_domeVertices);
        cmd.setVertexBuffer(1, *m_domeUVs);
        cmd.draw(domeVertexCount(), 1, 0);
    } else {
        cmd.setVertexBuffer(0, *m_vertices);
        cmd.setVertexBuffer(1, *m_cloudUVBuffer);
        cmd.draw(6, 1, 0);
    }
}

CloudFrame V2Sky::cloudFrame(const Camera& camera, int cloudView) const
{
    CloudFrame frame;
    frame.view = static_cast<CloudView>(std::clamp(cloudView, 0, 2));
    frame.viewMatrix = orientationOnly(camera);
    frame.projection = camera.projection;
    frame.skyColor = m_derivedColors ? (*m_derivedColors)[std::clamp(m_timeOfDay, 0, 2)] : glm::vec3(m_skyColor) / 255.0f;
    frame.horizonColor = m_horizonColor;
    frame.timeOfDay = m_timeOfDay;
    frame.timeOfDayPosition = m_timeOfDayPosition;
    frame.continuousTimeOfDay = m_continuous;
    frame.visibilityMultiplier = m_visibilityMultiplier;
    frame.dawnFogIntensity = m_dawnFogIntensity;
    frame.rainIntensity = m_rainIntensity;
    frame.weatherCover = m_weatherCover;
    frame.snowShare = m_snowShare;
    frame.lightningFlash = m_lightningFlash;
    frame.sunWorldDir = frameSunDir();
    frame.sunColor = KRGeometry::s_global_sun_color;
    frame.hdrEnabled = KRGeometry::s_global_hdr_enabled;
    frame.windDirection = m_windDirection;
    frame.windSpeed = m_windSpeed;
    return frame;
}

void V2Sky::saveTextureAsBMP(const std::string& path) const { m_image->saveToBMPFile(path); }
