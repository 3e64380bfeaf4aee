// The placements of a world-object model and their culling cells: near gathers against the
// frustum and a distance, cached by view and by gathered set, extra run-time copies, shadow lists
// and placement removal.
#include "world/core/KRWorldModel.h"

#include "legacy/KRSimpleGeometry.h"
#include "render/core/Frustum.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <unordered_map>

namespace {

constexpr float kNoLimit = std::numeric_limits<float>::max();
// Viewer distance within which the clip plays once the model has cells (480 units, squared).
constexpr float kAnimationReachSquared = 230400.0f;

glm::vec3 translationOf(const glm::mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

double signatureOf(const std::vector<glm::mat4>& matrices, std::size_t from)
{
    double sum = 0.0;
    for (std::size_t i = from; i < matrices.size(); ++i) {
        sum += double(matrices[i][3][0]) + 0.37 * double(matrices[i][3][2]);
    }
    return sum;
}

float squaredDistanceToBox(const glm::vec3& p, const glm::vec3& boxMin, const glm::vec3& boxMax)
{
    const glm::vec3 d = p - glm::clamp(p, boxMin, boxMax);
    return glm::dot(d, d);
}

float squaredDistanceToFarCorner(const glm::vec3& p, const glm::vec3& boxMin, const glm::vec3& boxMax)
{
    const glm::vec3 centre = (boxMin + boxMax) * 0.5f;
    const glm::vec3 corner(p.x < centre.x ? boxMax.x : boxMin.x, p.y < centre.y ? boxMax.y : boxMin.y,
                           p.z < centre.z ? boxMax.z : boxMin.z);
    const glm::vec3 d = p - corner;
    return glm::dot(d, d);
}

// The placed mesh box: the eight corners of the box through the placement's matrix.
void growByPlacedBox(const glm::mat4& matrix, const glm::vec3& low, const glm::vec3& high, glm::vec3& boxMin,
                     glm::vec3& boxMax)
{
    for (int corner = 0; corner < 8; ++corner) {
        const glm::vec3 local(corner & 1 ? high.x : low.x, corner & 2 ? high.y : low.y, corner & 4 ? high.z : low.z);
        const glm::vec3 placed(matrix * glm::vec4(local, 1.0f));
        boxMin = glm::min(boxMin, placed);
        boxMax = glm::max(boxMax, placed);
    }
}

struct CellKey {
    std::int32_t x, z;
    bool operator==(const CellKey&) const = default;
};

struct CellKeyHash {
    std::size_t operator()(const CellKey& key) const
    {
        return std::hash<std::uint64_t>()((std::uint64_t(std::uint32_t(key.x)) << 32) | std::uint32_t(key.z));
    }
};

} // namespace

std::uint64_t KRWorldModel::s_cull_total = 0;
std::uint64_t KRWorldModel::s_cull_submitted = 0;
std::uint64_t KRWorldModel::s_cull_sprites = 0;
float KRWorldModel::s_swayShadowCutoff = 0.15f;

bool KRWorldModel::GatherView::matches(const Frustum& frustum, const glm::vec3& viewEye, float viewDistance) const
{
    return std::memcmp(planes.data(), frustum.planes.data(), sizeof planes) == 0 &&
           std::memcmp(&eye, &viewEye, sizeof eye) == 0 && distance == viewDistance;
}

void KRWorldModel::GatherView::remember(const Frustum& frustum, const glm::vec3& viewEye, float viewDistance)
{
    planes = frustum.planes;
    eye = viewEye;
    distance = viewDistance;
}

void KRWorldModel::addNear(const Transform& transform)
{
    m_nearInstances.push_back(transform.getModelMatrix());
    m_placements.push_back(transform);
}

void KRWorldModel::updateNearInstances()
{
    if (m_geometry) {
        m_geometry->UpdateInstances(m_nearInstances);
    }
    m_nearInstances.clear();
}

void KRWorldModel::clearInstances()
{
    m_nearInstances.clear();
    m_placements.clear();
    m_extraNear.clear();
    m_extraNearDirty = true;
}

void KRWorldModel::buildInstanceCells(float cellSize)
{
    m_cellOrder.clear();
    m_cells.clear();
    m_cellsBuilt = false;
    m_nearCount = -1;
    m_farCount = -1;
    if (cellSize <= 0.0f || m_placements.empty()) {
        return;
    }
    glm::vec3 low(-64.0f, 0.0f, -64.0f), high(64.0f, 128.0f, 64.0f);
    const bool boxUsable = m_geometry && glm::all(glm::greaterThan(m_geometry->GetAabbBounds().second -
                                                                   m_geometry->GetAabbBounds().first, glm::vec3(0.0f)));
    if (boxUsable) {
        std::tie(low, high) = m_geometry->GetAabbBounds();
    } else if (m_geometry) {
        std::cout << "[WorldModel] Degenerate mesh bounds; using fallback extents for cull cells\n";
    }
    static bool sampleLogged = false;
    if (!sampleLogged) {
        sampleLogged = true;
        std::cout << "[ObjectCull] sample model mesh bounds y=[" << low.y << ", " << high.y << "] xz=[" << low.x << ", "
                  << high.x << "]\n";
    }
    std::unordered_map<CellKey, std::vector<std::uint32_t>, CellKeyHash> groups;
    groups.reserve(m_placements.size() / 8 + 16);
    for (std::uint32_t i = 0; i < m_placements.size(); ++i) {
        const glm::vec3& p = m_placements[i].position;
        groups[{static_cast<std::int32_t>(std::floor(p.x / cellSize)), static_cast<std::int32_t>(std::floor(p.z / cellSize))}]
            .push_back(i);
    }
    const float margin = cellSize / 4.0f;
    for (const auto& [key, indices] : groups) {
        InstanceCell cell;
        cell.first = static_cast<std::uint32_t>(m_cellOrder.size());
        cell.count = static_cast<std::uint32_t>(indices.size());
        cell.boxMin = glm::vec3(std::numeric_limits<float>::max());
        cell.boxMax = glm::vec3(std::numeric_limits<float>::lowest());
        for (std::uint32_t index : indices) {
            m_cellOrder.push_back(index);
            growByPlacedBox(m_placements[index].getModelMatrix(), low, high, cell.boxMin, cell.boxMax);
        }
        const float vertical = (cell.boxMax.y - cell.boxMin.y) / 2.0f + margin;
        cell.boxMin -= glm::vec3(margin, vertical, margin);
        cell.boxMax += glm::vec3(margin, vertical, margin);
        m_cells.push_back(cell);
    }
    m_visibleNear.reserve(m_placements.size());
    m_cellsBuilt = true;
}

void KRWorldModel::appendCellInstances(const InstanceCell& cell, std::vector<glm::mat4>& out) const
{
    for (std::uint32_t i = cell.first; i < cell.first + cell.count; ++i) {
        out.push_back(m_placements[m_cellOrder[i]].getModelMatrix());
    }
}

void KRWorldModel::gatherInstances(const Frustum& frustum, const glm::vec3& eye, float dMin, float dMax,
                                   std::vector<glm::mat4>& out, double& signature) const
{
    const std::size_t start = out.size();
    const bool unlimited = dMin <= 0.0f && dMax == kNoLimit;
    const float max2 = dMax == kNoLimit ? kNoLimit : dMax * dMax;
    const float min2 = dMin > 0.0f ? dMin * dMin : 0.0f;
    for (const InstanceCell& cell : m_cells) {
        if (!frustum.containsAABB(cell.boxMin, cell.boxMax)) {
            continue;
        }
        if (unlimited) {
            appendCellInstances(cell, out);
            continue;
        }
        const float near2 = squaredDistanceToBox(eye, cell.boxMin, cell.boxMax);
        const float far2 = squaredDistanceToFarCorner(eye, cell.boxMin, cell.boxMax);
        if (near2 >= max2 || far2 < min2) {
            continue;
        }
        if (near2 >= min2 && far2 < max2) {
            appendCellInstances(cell, out);
            continue;
        }
        for (std::uint32_t i = cell.first; i < cell.first + cell.count; ++i) {
            const glm::mat4& matrix = m_placements[m_cellOrder[i]].getModelMatrix();
            const glm::vec3 d = eye - translationOf(matrix);
            const float d2 = glm::dot(d, d);
            if (d2 >= min2 && d2 < max2) {
                out.push_back(matrix);
            }
        }
    }
    signature += signatureOf(out, start);
}

std::int64_t KRWorldModel::updateVisibleInstances(const Frustum& frustum, const glm::vec3& eye, float distance)
{
    const auto considered = static_cast<std::int64_t>(m_cellOrder.size());
    s_cull_total += static_cast<std::uint64_t>(considered);
    if (!m_cellsBuilt || !m_geometry) {
        s_cull_submitted += static_cast<std::uint64_t>(considered);
        return considered;
    }
    if (!m_extraNearDirty && m_nearCount != -1 && m_nearView.matches(frustum, eye, distance)) {
        s_cull_submitted += static_cast<std::uint64_t>(m_nearCount);
        return m_nearCount;
    }
    m_nearView.remember(frustum, eye, distance);
    m_visibleNear.clear();
    double signature = 0.0;
    gatherInstances(frustum, eye, 0.0f, distance > 0.0f ? distance : kNoLimit, m_visibleNear, signature);
    s_cull_submitted += m_visibleNear.size();
    const bool extrasChanged = m_extraNearDirty;
    m_extraNearDirty = false;
    m_visibleNear.insert(m_visibleNear.end(), m_extraNear.begin(), m_extraNear.end());
    signature += signatureOf(m_extraNear, 0);
    const auto count = static_cast<std::int64_t>(m_visibleNear.size());
    if (!extrasChanged && count == m_nearCount && signature == m_nearSignature) {
        return count;
    }
    m_geometry->UpdateInstances(m_visibleNear);
    m_nearCount = count;
    m_nearSignature = signature;
    return count;
}

std::int64_t KRWorldModel::updateFarVisibleInstances(const Frustum& frustum, const glm::vec3& eye, float distance)
{
    if (!m_farGeometry || !impostorReady || !m_cellsBuilt) {
        return 0;
    }
    if (!m_extraFarDirty && m_farCount != -1 && m_farView.matches(frustum, eye, distance)) {
        s_cull_sprites += static_cast<std::uint64_t>(m_farCount);
        return m_farCount;
    }
    m_farView.remember(frustum, eye, distance);
    m_visibleFar.clear();
    double signature = 0.0;
    gatherInstances(frustum, eye, distance, kNoLimit, m_visibleFar, signature);
    s_cull_sprites += m_visibleFar.size();
    const bool extrasChanged = m_extraFarDirty;
    m_extraFarDirty = false;
    m_visibleFar.insert(m_visibleFar.end(), m_extraFar.begin(), m_extraFar.end());
    signature += signatureOf(m_extraFar, 0);
    const auto count = static_cast<std::int64_t>(m_visibleFar.size());
    if (!extrasChanged && count == m_farCount && signature == m_farSignature) {
        return count;
    }
    m_farGeometry->UpdateInstances(m_visibleFar);
    m_farCount = count;
    m_farSignature = signature;
    return count;
}

void KRWorldModel::renderFarInstances(const KRRhiFixedFunction* fixed)
{
    if (m_farGeometry) {
        m_farGeometry->DrawInstances(fixed);
    }
}

void KRWorldModel::setExtraInstances(std::vector<glm::mat4> nearCopies, std::vector<glm::mat4> farCopies)
{
    // Without a baked impostor the far copies draw as meshes.
    if (!m_farGeometry || !impostorReady) {
        nearCopies.insert(nearCopies.end(), farCopies.begin(), farCopies.end());
        farCopies.clear();
    }
    if (nearCopies != m_extraNear) {
        m_extraNear = std::move(nearCopies);
        m_extraNearDirty = true;
    }
    if (farCopies != m_extraFar) {
        m_extraFar = std::move(farCopies);
        m_extraFarDirty = true;
    }
}

std::int64_t KRWorldModel::updateShadowInstances(const glm::vec3& centre, float radius, bool swayingOnly)
{
    if (!m_geometry || hidden || (swayingOnly && foliageShare <= 0.0f)) {
        return 0;
    }
    m_visibleNear.clear();
    if (m_cellsBuilt) {
        for (const InstanceCell& cell : m_cells) {
            const glm::vec2 nearest = glm::clamp(glm::vec2(centre.x, centre.z), glm::vec2(cell.boxMin.x, cell.boxMin.z),
                                                 glm::vec2(cell.boxMax.x, cell.boxMax.z));
            if (glm::length(nearest - glm::vec2(centre.x, centre.z)) <= radius) {
                appendCellInstances(cell, m_visibleNear);
            }
        }
    } else {
        for (std::uint32_t index : m_cellOrder) {
            m_visibleNear.push_back(m_placements[index].getModelMatrix());
        }
    }
    for (glm::mat4 matrix : m_extraNear) {
        if (glm::length(glm::vec2(matrix[3][0] - centre.x, matrix[3][2] - centre.z)) <= radius) {
            matrix[0][3] = 0.0f;
            m_visibleNear.push_back(matrix);
        }
    }
    m_nearCount = -1;
    if (m_visibleNear.empty()) {
        return 0;
    }
    m_geometry->UpdateInstances(m_visibleNear);
    return static_cast<std::int64_t>(m_visibleNear.size());
}

bool KRWorldModel::removePlacementAt(const glm::vec2& position, float tileLength)
{
    const float reach2 = (tileLength / 2.0f) * (tileLength / 2.0f);
    std::size_t found = m_placements.size();
    float best = reach2;
    for (std::size_t i = 0; i < m_placements.size(); ++i) {
        const glm::vec3& p = m_placements[i].position;
        const float d2 = (p.x - position.x) * (p.x - position.x) + (p.z - position.y) * (p.z - position.y);
        if (d2 <= best) {   // ties go to the later placement
            best = d2;
            found = i;
        }
    }
    if (found == m_placements.size()) {
        return false;
    }
    m_placements.erase(m_placements.begin() + static_cast<std::ptrdiff_t>(found));
    buildInstanceCells(tileLength * 8.0f);
    return true;
}

bool KRWorldModel::anyCellWithin(const glm::vec3& point, float radius) const
{
    return std::any_of(m_cells.begin(), m_cells.end(), [&](const InstanceCell& cell) {
        return squaredDistanceToBox(point, cell.boxMin, cell.boxMax) <= radius * radius;
    });
}

bool KRWorldModel::hasInstanceWithin(const glm::vec3& point, float radius) const
{
    return !m_cellsBuilt || anyCellWithin(point, radius);
}

void KRWorldModel::finalizeSwayClassification()
{
    if (!m_geometry || swayOverride >= 0 || foliageShare <= 0.0f || foliageShare >= 0.5f) {
        return;
    }
    KRGeometry::loadWindConfig();
    if (m_placements.size() < static_cast<std::size_t>(std::max(KRGeometry::s_wind_min_instances, 0))) {
        m_geometry->windInfluence = 0.0f;
        std::cout << "[WorldModel] sway off: " << m_placements.size() << " placement(s) at "
                  << static_cast<int>(foliageShare * 100.0f) << "% foliage reads as a one-off, not vegetation\n";
    }
}

void KRWorldModel::updateAnimation(double now, const glm::vec3& viewer)
{
    if (!animated || !m_animation || !m_geometry) {
        return;
    }
    if (m_cellsBuilt && !anyCellWithin(viewer, std::sqrt(kAnimationReachSquared))) {
        return;
    }
    if (animationStart == 0.0) {
        animationStart = now;
    }
    m_geometry->SetAnimation(m_animation, now, animationStart, animationLastUpdate, false, true, false, true, false,
                             1.0f, 1);
    animationLastUpdate = now;
}
