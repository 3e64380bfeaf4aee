// Turns the map's object grid (one optional world-object model per cell, its quarter-turn rotation
// in the cell's flags) into the instance lists of the resource file's world-object models: the
// height each object stands at (ground under its footprint, the map's object height, the water
// surface or an editor placement), its yaw and its transform, sorted into 128-unit culling cells.
#pragma once
#include <memory>

class KRTerrainModificationSystem;
class KRWorldModel;
class V2MapFile;
class V2MapRscFile;

class KRWorldObjectPlacement {
public:
    struct Placement {
        float height = 0.0f;
        float yaw = 0.0f;
    };
    // Object-info flag bits read here.
    static constexpr int kFloatsOnWater = 0x1;
    static constexpr int kStandsOnFootprint = 0x2;
    static constexpr float kCellSize = 8.0f * 16.0f;   // culling cell side, world units
    static constexpr int kLastPlaceableObject = 65533;   // 65534 marks a spawn point, 65535 an empty cell

    KRWorldObjectPlacement(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc);

    // The editor overlay whose object placements replace the map's; null for none.
    void setModificationSystem(const KRTerrainModificationSystem* overlay) { m_overlay = overlay; }
    // Models draw with the basic program when the ground's shadows are ray-traced.
    void setRayQueryShadows(bool on) { m_rayQueryShadows = on; }

    // Builds every model's instances from the grid afresh; reports each cell naming a missing model.
    void preloadObjectMap();
    // Clears every model's instances and builds them again, silently skipping missing models.
    void rebuildObjects();

    Placement placementAt(int x, int z, const KRWorldModel& model) const;
    static float yawForRotation(int quarterTurns);

private:
    void clearModelInstances();
    void placeGrid(bool reportMissing);
    void finishModels(bool firstBuild);
    float waterHeight(int x, int z, float ground) const;
    float floatingHeight(int x, int z, float ground) const;

    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_rsc;
    const KRTerrainModificationSystem* m_overlay = nullptr;
    bool m_rayQueryShadows = false;
};
