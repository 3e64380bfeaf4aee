#include "world/KRWorldObjectPlacement.h"

#include "legacy/KRMapType.h"
#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "player/core/Transform.h"
#include "rhi/ShaderProgram.h"
#include "world/KRTerrainModificationSystem.h"
#include "world/KRWorldObjectCollision.h"
#include "world/core/KRGeometry.h"
#include "world/core/KRWorldModel.h"

#include <array>
#include <iostream>

namespace {

constexpr float kPlacementScale = 1.0f / 16.0f;

} // namespace

KRWorldObjectPlacement::KRWorldObjectPlacement(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc)
    : m_map(std::move(map)), m_rsc(std::move(rsc))
{
}

float KRWorldObjectPlacement::yawForRotation(int quarterTurns)
{
    static constexpr std::array<float, 4> yaw{0.0f, 1.5707964f, 3.1415927f, 4.712389f};
    return yaw[static_cast<std::size_t>(quarterTurns & 3)];
}

// The water surface over the cell; the ground when no water body of the resource file is named.
float KRWorldObjectPlacement::waterHeight(int x, int z, float ground) const
{
    if (m_map->mapType == KRMapType::V1) return m_map->getWaterHeightAt(x, z);
    const int water = m_map->getWaterAt(x + z * m_map->getHeight());
    if (water >= m_rsc->getWaterCount()) return ground;
    return static_cast<float>(m_rsc->getWater(water).level) * m_map->getHeightmapScale();
}

float KRWorldObjectPlacement::floatingHeight(int x, int z, float ground) const
{
    return m_map->hasWaterAt(x, z) ? waterHeight(x, z, ground) : ground;
}

KRWorldObjectPlacement::Placement KRWorldObjectPlacement::placementAt(int x, int z, const KRWorldModel& model) const
{
    const float ground = m_map->getObjectHeightForFootprint(x, z, model.baseRadius / 16.0f);
    const auto* edit = m_overlay ? m_overlay->getObjectDelta(x, z) : nullptr;
    if (edit && edit->objectIndex >= 0) {
        using Mode = KRTerrainModificationSystem::ObjectHeightMode;
        const float custom = edit->heightMode == Mode::Custom ? edit->heightOffset : 0.0f;
        const float height = edit->heightMode == Mode::WaterLevel ? floatingHeight(x, z, ground) : ground + custom;
        return {height, yawForRotation(edit->rotation)};
    }
    const int cell = x + z * m_map->getHeight();
    const int flags = model.getObjectInfo()->flags;
    float height = m_map->getObjectHeightAt(cell);
    if (flags & kFloatsOnWater) {
        height = floatingHeight(x, z, ground);
    } else if (flags & kStandsOnFootprint) {
        height = ground;
    }
    return {height, yawForRotation(m_map->getFlagsAt(cell) >> 2)};
}

void KRWorldObjectPlacement::placeGrid(bool reportMissing)
{
    const int side = m_map->getHeight();
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            const int object = m_map->getObjectAt(x + z * side);
            if (object > kLastPlaceableObject) continue;
            KRWorldModel* model = m_rsc->getWorldModel(object);
            if (!model) {
                if (reportMissing) std::cout << "Invalid object referenced: " << object << " not found in RSC\n";
                continue;
            }
            const Placement placement = placementAt(x, z, *model);
            if (model->footprint()) m_map->setObjectBaseY(x, z, placement.height);
            const glm::vec3 anchor = m_map->getObjectAnchor(x, z);
            model->addNear(Transform({anchor.x, placement.height, anchor.z}, {0.0f, placement.yaw, 0.0f},
                                     glm::vec3(kPlacementScale)));
        }
    }
}

void KRWorldObjectPlacement::finishModels(bool firstBuild)
{
    const glm::vec3 fade(m_rsc->getFadeColor());
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        KRWorldModel* model = m_rsc->getWorldModel(index);
        if (!model) continue;
        model->updateNearInstances();
        model->buildInstanceCells(kCellSize);
        model->finalizeSwayClassification();
        KRGeometry* geometry = model->getGeometry();
        if (!geometry) continue;
        if (firstBuild && m_rayQueryShadows) geometry->setShader("basic_shader");
        if (geometry->shader && geometry->shader->program) {
            geometry->ConfigureShaderUniforms(fade, m_map->getWidth(), m_map->getHeight(), m_map->getTileLength());
        }
    }
}

// A resource file shared by an earlier renderer still holds that renderer's placements.
void KRWorldObjectPlacement::clearModelInstances()
{
    for (int index = 0; index < m_rsc->getWorldModelCount(); ++index) {
        if (KRWorldModel* model = m_rsc->getWorldModel(index)) model->clearInstances();
    }
}

void KRWorldObjectPlacement::preloadObjectMap()
{
    if (!m_map || !m_rsc) return;
    std::cout << "Precalculating world object transforms\n";
    clearModelInstances();
    m_map->clearObjectBaseY();
    placeGrid(true);
    finishModels(true);
    logYieldableTrunks(m_rsc.get());
}

void KRWorldObjectPlacement::rebuildObjects()
{
    if (!m_map || !m_rsc) return;
    std::cout << "[TerrainRenderer] Rebuilding object instances..." << std::endl;
    clearModelInstances();
    m_map->clearObjectBaseY();
    placeGrid(false);
    finishModels(false);
    std::cout << "[TerrainRenderer] Object rebuild complete." << std::endl;
}
