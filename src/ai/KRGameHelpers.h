// Map measures the creature AI, the steering queries and the HUD share.
#pragma once
#include <glm/vec3.hpp>

class AudioAlertManager;
class KRFoliageSpreadService;
class V2MapFile;
class V2MapRscFile;
class KRWorldModel;

class KRGameHelpers {
public:
    // How well the leafy objects of the 3 × 3 object tiles around a body standing at the
    // position, and the spread foliage copies within 1.5 tiles of it, hide it, 0 … 1: full
    // inside 60 % of a canopy's radius, fading to none at its rim, scaled by how the object's
    // top compares with the body's height (a body at ground level counts as standing). 0
    // without the map or the resource file; the foliage service may be null.
    static float calculatePlayerCoverFactorImpl(const glm::vec3& position, const V2MapFile* map,
                                                const V2MapRscFile* resources,
                                                const KRFoliageSpreadService* foliage = nullptr);
    // Whether a gunshot alert still sounding at `now` lies within 5 world units of the position;
    // false without a manager.
    static bool hasRecentGunshotImpl(const AudioAlertManager* alerts, double now, const glm::vec3& position);

private:
    // One object's cover for a body of height bodyHeight whose feet stand at ground.
    static float objectCover(const KRWorldModel& model, const glm::vec3& anchor, float anchorGround,
                             const glm::vec3& position, float ground, float bodyHeight);
    // Widest horizontal reach of the model's box from its anchor (model units).
    static float canopyRadius(const KRWorldModel& model);
};
