#include "ai/KRGaitContactTracker.h"

#include "legacy/assets/V2CarFile.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <limits>

namespace {

// Firm enough to bear the body's weight.
constexpr float kPlantedWeight = 0.55f;
// The smallest footprint a contact makes, in world units.
constexpr float kMinContactRadius = 0.3f;

} // namespace

void KRGaitContactTracker::bind(const V2CarFile* model)
{
    if (model == m_model) return;
    m_model = model;
    m_cachedTable = nullptr;
    m_tableLooked = false;
    m_samples.clear();
    clear();
    m_lastFrame = -1;
    m_lastClip.clear();
}

void KRGaitContactTracker::clear()
{
    resizeContacts(0);
    m_valid = false;
}

void KRGaitContactTracker::resizeContacts(std::size_t count)
{
    m_contactPositions.resize(count);
    m_contactRadii.resize(count);
    m_contactWeights.resize(count);
    m_contactDragging.resize(count);
    m_contactAxes.resize(count);
}

const KRGaitTable* KRGaitContactTracker::table()
{
    if (!m_tableLooked && m_model) {
        m_tableLooked = true;
        const KRGaitTable* found = m_model->getGaitTable();
        if (found && !found->clusters.empty()) m_cachedTable = found;
    }
    return m_cachedTable;
}

const KRFootprintShapes* KRGaitContactTracker::shapes() const
{
    return m_model ? m_model->getFootprintShapes() : nullptr;
}

bool KRGaitContactTracker::drivesFootsteps(const std::string& clip)
{
    const KRGaitTable* gait = table();
    return gait && gait->hasClip(clip) && !gait->isBellyDragger(clip);
}

bool KRGaitContactTracker::stepEdges(const std::string& clip, int frame, std::vector<int>& clusters)
{
    const KRGaitTable* gait = table();
    if (!gait) return false;
    if (clip != m_lastClip) {
        m_lastClip = clip;
        m_lastFrame = frame;
        return false;
    }
    if (frame == m_lastFrame) return false;
    const std::size_t before = clusters.size();
    gait->collectContactEvents(clip, m_lastFrame, frame, clusters);
    m_lastFrame = frame;
    return clusters.size() > before;
}

void KRGaitContactTracker::resolve(const std::string& clip, int frameA, int frameB, float t,
                                   const glm::mat4& bodyTransform, float worldScale, float bend, float pitch,
                                   const GroundHeight& groundHeight)
{
    m_samples.clear();
    if (const KRGaitTable* gait = table()) gait->resolve(clip, frameA, frameB, t, m_samples);
    if (m_samples.empty()) {
        clear();
        return;
    }
    resizeContacts(m_samples.size());
    const std::array<float, 4> axes = {bodyTransform[0][0], bodyTransform[0][2], bodyTransform[2][0],
                                       bodyTransform[2][2]};
    m_lowestClearance = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < m_samples.size(); ++i) {
        const GaitContactSample& sample = m_samples[i];
        const glm::vec3 bent = KRGeometry::ApplyBend(sample.position, bend, pitch);
        const glm::vec3 world = glm::vec3(bodyTransform * glm::vec4(bent, 1.0f));
        const float ground = groundHeight(world.x, world.z);
        m_contactPositions[i] = {world.x, ground, world.z};
        m_contactRadii[i] = std::max(sample.radius * worldScale, kMinContactRadius);
        m_contactWeights[i] = sample.weight;
        m_contactDragging[i] = sample.dragging ? 1 : 0;
        m_contactAxes[i] = axes;
        m_lowestClearance = std::min(m_lowestClearance, world.y - ground);
    }
    m_valid = true;
}

void KRGaitContactTracker::plantedNow(std::vector<int>& indices) const
{
    for (std::size_t i = 0; i < m_contactWeights.size(); ++i) {
        if (m_contactWeights[i] >= kPlantedWeight) indices.push_back(static_cast<int>(i));
    }
}
