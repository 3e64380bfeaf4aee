// The map ray scene's creature part: the bodies near the viewer, the nearest re-posed every frame
// and the rest refreshed stalest first, their dynamic structures cached per body.
#include "render/KRMapRayScene.h"

#include "platform/KRProfiler.h"
#include "rhi/KRRhiDevice.h"
#include "world/core/KRGeometry.h"

#include <algorithm>

#include <glm/geometric.hpp>

namespace {

KRMapRayScene::ParallelFor& poseRunner()
{
    static KRMapRayScene::ParallelFor runner;
    return runner;
}

constexpr std::size_t kPoseOnRunnerFrom = 3;

} // namespace

struct KRMapRayScene::Candidate {
    const CreatureCaster* caster = nullptr;
    float distance = 0.0f;
    bool rebuild = false;
    bool leftOut = false;
    bool placed = false;
    CreaturePlacement placement;
};

void KRMapRayScene::setPoseRunner(ParallelFor runner)
{
    poseRunner() = std::move(runner);
}

void KRMapRayScene::updateCreatures(const std::vector<CreatureCaster>& casters, const glm::vec3& viewer, float radius)
{
    KRProfileScope scope("RayScene_Creatures");
    if (!m_creatureScene) return;
    for (auto& [body, entry] : m_creatures) entry.usedThisFrame = false;
    ++m_creatureFrame;
    std::vector<Candidate> candidates = nearestCandidates(casters, viewer, radius);
    markRebuilds(candidates);
    placeAll(candidates);
    std::vector<KRRhiInstance> instances;
    std::size_t newEntries = 0;
    for (Candidate& candidate : candidates) {
        if (candidate.placed) addCreatureInstance(candidate, newEntries, instances);
    }
    std::erase_if(m_creatures, [](const auto& item) { return !item.second.usedThisFrame; });
    m_creatureInstanceCount = static_cast<unsigned>(instances.size());
    m_device.cmd().buildTopLevel(*m_creatureScene, instances.data(), m_creatureInstanceCount);
}

std::vector<KRMapRayScene::Candidate> KRMapRayScene::nearestCandidates(const std::vector<CreatureCaster>& casters,
                                                                       const glm::vec3& viewer, float radius) const
{
    std::vector<Candidate> candidates;
    for (const CreatureCaster& caster : casters) {
        const float distance = glm::distance(caster.position, viewer);
        if (caster.body != nullptr && caster.place && distance <= radius) candidates.push_back({&caster, distance});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    if (candidates.size() > kCreatureCapacity) candidates.resize(kCreatureCapacity);
    return candidates;
}

void KRMapRayScene::markRebuilds(std::vector<Candidate>& candidates) const
{
    std::size_t rebuilds = 0;
    std::size_t newcomers = 0;
    std::vector<std::pair<std::uint64_t, std::size_t>> stale; // last posed frame, candidate position
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto found = m_creatures.find(candidates[i].caster->body);
        if (found != m_creatures.end() && found->second.bottomLevel) {
            if (i < kAlwaysPosed) {
                candidates[i].rebuild = true;
                ++rebuilds;
            } else {
                stale.emplace_back(found->second.lastPosedFrame, i);
            }
        } else if (newcomers < kMostNewEntries) {
            candidates[i].rebuild = true;
            ++rebuilds;
            ++newcomers;
        } else {
            candidates[i].leftOut = true;
        }
    }
    std::sort(stale.begin(), stale.end());
    for (const auto& [frame, position] : stale) {
        if (rebuilds >= kMostPosed) break;
        candidates[position].rebuild = true;
        ++rebuilds;
    }
}

void KRMapRayScene::placeAll(std::vector<Candidate>& candidates) const
{
    for (Candidate& candidate : candidates) {
        if (candidate.rebuild || candidate.leftOut) continue;
        candidate.placed = candidate.caster->place(false, candidate.placement) && candidate.placement.geometry != nullptr;
        if (candidate.placed && candidate.placement.externallyPosed) candidate.rebuild = true;
    }
    KRProfileScope scope("RayScene_CreaturePose");
    std::vector<Candidate*> posing;
    for (Candidate& candidate : candidates) {
        if (candidate.rebuild) posing.push_back(&candidate);
    }
    const auto pose = [&posing](std::size_t i) {
        Candidate& candidate = *posing[i];
        candidate.placement = {};
        candidate.placed = candidate.caster->place(true, candidate.placement) && candidate.placement.geometry != nullptr;
    };
    if (posing.size() >= kPoseOnRunnerFrom && poseRunner()) {
        poseRunner()(posing.size(), pose);
    } else {
        for (std::size_t i = 0; i < posing.size(); ++i) pose(i);
    }
}

bool KRMapRayScene::addCreatureInstance(Candidate& candidate, std::size_t& newEntries, std::vector<KRRhiInstance>& instances)
{
    const KRGeometry& geometry = *candidate.placement.geometry;
    if (geometry.vertices.empty() || geometry.indices.size() <= 2) return false;
    Creature& entry = m_creatures[candidate.caster->body];
    const auto vertexCount = static_cast<std::uint32_t>(geometry.vertices.size());
    const auto indexCount = static_cast<std::uint32_t>(geometry.indices.size());
    if (entry.bottomLevel && (entry.vertexCount != vertexCount || entry.indexCount != indexCount)) entry = Creature{};
    if (!candidate.rebuild) {
        if (!entry.bottomLevel) return false;
        entry.usedThisFrame = true;
        instances.push_back({entry.bottomLevel.get(), candidate.placement.transform, 0, 0xff});
        return true;
    }
    if (!entry.bottomLevel) {
        if (newEntries >= kMostNewEntries) return false;
        ++newEntries;
        entry.positions = m_device.createBuffer({KRRhiVertexData, KRRhiBufferDynamic, vertexCount * sizeof(glm::vec3)},
                                                nullptr, "Ray scene: creature positions");
        entry.faces = m_device.createBuffer({KRRhiIndexData, KRRhiBufferStatic, indexCount * sizeof(std::uint32_t)},
                                            geometry.indices.data(), "Ray scene: creature faces");
        entry.vertexCount = vertexCount;
        entry.indexCount = indexCount;
    }
    std::vector<glm::vec3> positions;
    positions.reserve(geometry.vertices.size());
    for (const Vertex& vertex : geometry.vertices) positions.push_back(vertex.position);
    entry.positions->write(positions.data(), positions.size() * sizeof(glm::vec3));
    KRRhiGeometryDesc desc;
    desc.vertices = entry.positions.get();
    desc.vertexStride = 12;
    desc.vertexCount = static_cast<int>(vertexCount);
    desc.indices = entry.faces.get();
    desc.indexFormat = KRRhiIndexFormat::UInt32;
    desc.indexCount = static_cast<int>(indexCount);
    if (entry.bottomLevel) {
        m_device.cmd().buildBottomLevel(*entry.bottomLevel, &desc, 1);
    } else {
        entry.bottomLevel = m_device.createDynamicBottomLevelAS(&desc, 1, "Ray scene: creature");
    }
    if (!entry.bottomLevel) return false;
    entry.usedThisFrame = true;
    entry.lastPosedFrame = m_creatureFrame;
    instances.push_back({entry.bottomLevel.get(), candidate.placement.transform, 0, 0xff});
    return true;
}
