#include "world/KRFlagRenderer.h"

#include "legacy/assets/V2MapFile.h"
#include "rhi/KRRhiDevice.h"
#include "rhi/ShaderProgram.h"
#include "world/KRFloatingLabel.h"

#include <glm/vec2.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace {

constexpr std::uint16_t kSpawnPointObject = KRTerrainModificationSystem::spawnPointObject;

struct LineVertex {
    glm::vec3 position;
    glm::vec3 color;
};

KRRhiFixedFunction markerState()
{
    KRRhiFixedFunction state;
    state.depth = {true, true, KRRhiCompare::Less};
    state.cull = 0;
    state.lineWidth = 2.0f;
    return state;
}

KRRhiVertexLayout markerLayout()
{
    KRRhiVertexLayout layout;
    layout.bufferCount = 1;
    layout.buffers[0] = {static_cast<int>(sizeof(LineVertex)), KRRhiPerVertex};
    layout.attributeCount = 2;
    layout.attributes[0] = {0, 0, 0, KRRhiVertexFormat::Float3};
    layout.attributes[1] = {1, 0, static_cast<int>(sizeof(glm::vec3)), KRRhiVertexFormat::Float3};
    return layout;
}

} // namespace

KRFlagRenderer::KRFlagRenderer() = default;

KRFlagRenderer::~KRFlagRenderer()
{
    cleanup();
}

bool KRFlagRenderer::initialize(KRRhiDevice& renderDevice, const std::string& shaderDirectory)
{
    device = &renderDevice;
    if (initialized) return true;
    try {
        program = std::make_unique<ShaderProgram>(renderDevice, shaderDirectory + "/flag_marker.vs",
                                                  shaderDirectory + "/flag_marker.fs", "", "");
    } catch (const std::exception& error) {
        std::cout << "[FlagRenderer] Failed to load shader: " << error.what() << "\n";
        return false;
    }
    createBuffers();
    initialized = true;
    std::cout << "[FlagRenderer] Initialized successfully\n";
    return true;
}

void KRFlagRenderer::createBuffers()
{
    if (device) lineBuffer = device->createBuffer({KRRhiVertexData, KRRhiBufferDynamic, 0}, nullptr, "Flag marker lines");
}

void KRFlagRenderer::cleanup()
{
    lineBuffer.reset();
    program.reset();
    initialized = false;
}

void KRFlagRenderer::bind(std::shared_ptr<V2MapFile> newMap)
{
    map = std::move(newMap);
    markers.clear();
}

glm::vec4 KRFlagRenderer::getColorForType(TileFlagType type) const
{
    switch (type) {
    case TileFlagType::NoWay: return {0.9f, 0.2f, 0.2f, 1.0f};
    case TileFlagType::SpawnPoint: return {0.2f, 0.9f, 0.3f, 1.0f};
    case TileFlagType::Steep: return {1.0f, 0.6f, 0.1f, 1.0f};
    case TileFlagType::Blocked: return {1.0f, 0.9f, 0.2f, 1.0f};
    case TileFlagType::TrophySlot: return {0.8f, 0.4f, 1.0f, 1.0f};
    }
    return glm::vec4(1.0f);
}

std::string KRFlagRenderer::getLabelForType(TileFlagType type) const
{
    switch (type) {
    case TileFlagType::NoWay: return "NOWAY";
    case TileFlagType::SpawnPoint: return "SPAWN";
    case TileFlagType::Steep: return "STEEP";
    case TileFlagType::Blocked: return "BLOCKED";
    case TileFlagType::TrophySlot: return "TROPHY";
    }
    return "FLAG";
}

void KRFlagRenderer::addMarker(int x, int z, TileFlagType type, float offsetX, float offsetZ, float rotation)
{
    const float tile = map->getTileLength();
    const glm::vec3 base{static_cast<float>(x + 1) * tile + offsetX, map->getHeightAt(z * map->getWidth() + x),
                         static_cast<float>(z + 1) * tile + offsetZ};
    markers.push_back({static_cast<float>(x), static_cast<float>(z), base, type, getColorForType(type),
                       getLabelForType(type), rotation});
}

void KRFlagRenderer::scanFlags()
{
    markers.clear();
    if (!map) return;
    const int width = map->getWidth(), depth = map->getHeight();
    std::cout << "[FlagRenderer] Scanning " << width << "x" << depth << " tiles for flags...\n";
    for (int z = 0; z < depth; ++z) {
        for (int x = 0; x < width; ++x) {
            const int cell = z * width + x;
            if (showNoWay && map->isNoWayAt(cell)) addMarker(x, z, TileFlagType::NoWay);
            if (showSpawnPoints && map->getObjectAt(cell) == kSpawnPointObject) addMarker(x, z, TileFlagType::SpawnPoint);
            if (!showSteep && !showBlocked) continue;
            const std::uint16_t flags = map->getWalkableFlagsAt(glm::vec2(static_cast<float>(x), static_cast<float>(z)));
            if (showSteep && (flags & 1) != 0) addMarker(x, z, TileFlagType::Steep);
            if (showBlocked && (flags & 2) != 0) addMarker(x, z, TileFlagType::Blocked);
        }
    }
    if (showTrophySlots) {
        for (const TrophySlotData& slot : trophySlots) {
            if (slot.x < 0 || slot.z < 0 || slot.x >= width || slot.z >= depth) continue;
            addMarker(slot.x, slot.z, TileFlagType::TrophySlot, slot.offsetX, slot.offsetZ, slot.rotation);
        }
    }
    std::cout << "[FlagRenderer] Found " << markers.size() << " flag markers\n";
}

void KRFlagRenderer::render(const glm::mat4& projectionView, const glm::vec3& cameraPos, float maxDistance)
{
    if (!initialized || !program || markers.empty()) return;
    std::vector<LineVertex> vertices;
    vertices.reserve(markers.size() * 2);
    for (const FlagMarker& marker : markers) {
        const float dx = marker.position.x - cameraPos.x, dz = marker.position.z - cameraPos.z;
        if (dx * dx + dz * dz > maxDistance * maxDistance) continue;
        const glm::vec3 color(marker.color);
        vertices.push_back({marker.position + glm::vec3(0.0f, kLineBase, 0.0f), color});
        vertices.push_back({marker.position + glm::vec3(0.0f, kLineTop, 0.0f), color});
    }
    if (vertices.empty()) return;
    lineBuffer->write(vertices.data(), vertices.size() * sizeof(LineVertex));
    program->program->setMat4("projection_view", projectionView);
    KRRhiPipelineDesc desc;
    desc.program = program->program.get();
    desc.layout = markerLayout();
    desc.topology = KRRhiTopology::Lines;
    desc.fixedFunction = markerState();
    KRRhiCommandList& cmd = device->cmd();
    cmd.setPipeline(device->pipeline(desc));
    cmd.setVertexBuffer(0, *lineBuffer);
    cmd.draw(static_cast<int>(vertices.size()), 1, 0);
}

void KRFlagRenderer::renderLabels(const glm::mat4& projection, const glm::mat4& view, const glm::vec3& cameraPos,
                                  float screenWidth, float screenHeight, float maxDistance)
{
    const glm::mat4 projectionView = projection * view;
    for (const FlagMarker& marker : markers) {
        const float dx = marker.position.x - cameraPos.x, dz = marker.position.z - cameraPos.z;
        const float squared = dx * dx + dz * dz;
        if (squared > maxDistance * maxDistance) continue;
        const glm::vec3 anchor = marker.position + glm::vec3(0.0f, kLabelHeight, 0.0f);
        const auto screen = KRFloatingLabel::project(projectionView, anchor, screenWidth, screenHeight);
        if (!screen) continue;
        const auto byte = [](float channel) { return static_cast<std::uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f); };
        const KRFloatingLabel::Colour colour{byte(marker.color.r), byte(marker.color.g), byte(marker.color.b)};
        KRFloatingLabel::draw(marker.label.c_str(), *screen, KRFloatingLabel::fade(std::sqrt(squared), maxDistance), colour);
    }
}

void KRFlagRenderer::addTrophySlot(const TrophySlotData& slot)
{
    const auto same = std::find_if(trophySlots.begin(), trophySlots.end(),
                                   [&slot](const TrophySlotData& s) { return s.x == slot.x && s.z == slot.z; });
    if (same != trophySlots.end()) {
        *same = slot;
        return;
    }
    trophySlots.push_back(slot);
    std::cout << "[FlagRenderer] Added trophy slot at tile " << slot.x << "," << slot.z << " rotation=" << slot.rotation
              << "\n";
}

void KRFlagRenderer::removeTrophySlot(int x, int z)
{
    if (std::erase_if(trophySlots, [x, z](const TrophySlotData& s) { return s.x == x && s.z == z; }) > 0) {
        std::cout << "[FlagRenderer] Removed trophy slot at tile " << x << "," << z << "\n";
    }
}

const KRFlagRenderer::TrophySlotData* KRFlagRenderer::getTrophySlotAt(int x, int z) const
{
    for (const TrophySlotData& slot : trophySlots) {
        if (slot.x == x && slot.z == z) return &slot;
    }
    return nullptr;
}
