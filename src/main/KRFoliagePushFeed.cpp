#include "main/KRFoliagePushFeed.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureFoliageBody.h"
#include "legacy/assets/V2MapFile.h"
#include "main/KRSessionRecord.h"
#include "world/KRFoliagePushField.h"

#include <algorithm>

#include <glm/geometric.hpp>

void KRFoliagePushFeed::frame(KRFoliagePushField& field, const KRSessionRecord& session, double now,
                              const std::optional<glm::vec3>& viewer)
{
    field.beginFrame(now, viewer.value_or(glm::vec3(0.0f)));
    const float tile = session.map ? session.map->getTileLength() : 16.0f;
    for (const KRClassicAIController* creature : session.creatures) {
        if (creature == nullptr) continue;
        float tiles = creature->nearestPlayerTiles;
        if (viewer) tiles = std::min(tiles, glm::distance(creature->position, *viewer) / tile);
        if (tiles <= kAnimatedTiles) field.addClassicAI(foliageBodyOf(*creature));
    }
}
