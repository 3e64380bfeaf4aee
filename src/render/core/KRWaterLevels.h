// What effects under water ask of the map's water: the levels of the water planes over a point,
// and the highest of them. The terrain's water answers it; effects hold only this view of it.
#pragma once
#include <vector>

class KRWaterLevels {
public:
    virtual ~KRWaterLevels() = default;
    // The levels of the planes over (x, z), in the water's own order; empty on dry land.
    virtual std::vector<float> planeLevelsAt(float x, float z) const = 0;
    virtual float highestLevelAt(float x, float z) const = 0;
};
