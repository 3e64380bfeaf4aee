// Water questions every water-aware system asks, so that all of them see the same water: the
// wave displacement of the surface, the body covering a tile, its surface height and the colours
// light takes under it. Stateless; every query answers with a default instead of failing.
#pragma once
#include <glm/vec3.hpp>

class V2MapFile;
class V2MapRscFile;

class KRWaterQuery {
public:
    // No surface: the lowest float.
    static constexpr float kNoSurface = -3.4028235e38f;
    static constexpr glm::vec3 kDefaultTint{0.42f, 0.58f, 0.68f};
    static constexpr glm::vec3 kDefaultExtinctionTint{0.2f, 0.35f, 0.45f};

    // Vertical displacement at world (x, z) and time (seconds): short ripples scaled by
    // rippleAmplitude plus four long swells scaled by swellAmplitude; an amplitude of 0 or less
    // leaves its part out.
    static float waveOffsetAt(float x, float z, float time, float rippleAmplitude, float swellAmplitude);
    // Tile index of a world coordinate; 0 without a map.
    static int toTile(const V2MapFile* map, float coordinate);
    // The water body covering a tile, or -1 (no map or resources, dry tile, first-game map,
    // outside the map, no bodies). An id beyond the bodies means body 0.
    static int entityIndexAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ);
    // The surface height at a tile in world units, or kNoSurface where there is no water.
    static float surfaceHeightAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ);
    // The colour water tints what is seen through it.
    static glm::vec3 tintAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ);
    // The colour of light absorption under the water.
    static glm::vec3 extinctionTintAt(const V2MapFile* map, const V2MapRscFile* resources, int tileX, int tileZ);

private:
    static float ripple(float x, float z, float time);
    static float swell(float x, float z, float time);
};
