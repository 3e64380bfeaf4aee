// The resource file of one map: terrain textures, world-object models, skies, fog zones,
// sounds and water bodies. So far it answers the fog, water and world-model queries the map
// needs; its records are given to it whole.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

class KRWorldModel;

// One fog zone of a map (20 bytes in the file).
struct RscFogZone {
    std::int32_t rgb = 0;       // packed colour: red bits 0-7, green 8-15, blue 16-23
    float altitude = 0.0f;      // zone ceiling in raw height units
    std::int32_t danger = 0;    // 1 = lethal fog
    float transparency = 1.0f;
    float hlimit = 0.0f;        // height limit
};

// One water body of a map (16 bytes in the file).
struct KRWaterEntity {
    std::int32_t textureIndex = 0;
    std::int32_t level = 0;     // surface level in raw height units
    float transparency = 0.0f;
    std::int32_t fogColor = 0;  // packed colour: red bits 0-7, green 8-15, blue 16-23
};

class V2MapRscFile {
public:
    V2MapRscFile();
    ~V2MapRscFile();

    void setFogZones(std::vector<RscFogZone> zones);
    void setWaterBodies(std::vector<KRWaterEntity> bodies);
    void setWorldModels(std::vector<std::unique_ptr<KRWorldModel>> models);

    // The fog zone; an index outside the list logs and gives the nearest one (a default
    // record when there is none).
    const RscFogZone& getFog(int index) const;
    int getWaterCount() const;
    // The water body; an index outside the list logs and gives the nearest one.
    const KRWaterEntity& getWater(int index) const;
    int getWorldModelCount() const;
    // The model of an object index, or null outside 0 .. count - 1.
    KRWorldModel* getWorldModel(int index) const;

private:
    std::vector<RscFogZone> m_fogZones;
    std::vector<KRWaterEntity> m_waterBodies;
    std::vector<std::unique_ptr<KRWorldModel>> m_worldModels;
};
