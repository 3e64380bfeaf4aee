// One plan for the texture units of the model programs that creatures and world objects share:
// every sampler their passes bind has a unit of its own, so no draw samples the wrong texture or
// is refused for two kinds of sampler on one unit. The terrain fog keeps its own units in these
// programs too (fog map 5, fog weights 8).
#pragma once

struct KRObjectProgramUnits {
    static constexpr int albedo = 0;             // basic_texture
    static constexpr int sunShadow = 1;
    static constexpr int sky = 2;
    static constexpr int underwaterState = 3;
    static constexpr int flashlightShadow = 4;
    static constexpr int shoreDistance = 9;
    static constexpr int underwaterFogColour = 10;
    static constexpr int surfaceMaps = 14;       // objectSurfaceMaps: tangent-space normal, material
    static constexpr int fogNoise = 16;
    static constexpr int fogFlow = 17;
    static constexpr int creatureNormal = 18;
    static constexpr int creatureMaterial = 19;
    static constexpr int creatureHeight = 20;
    static constexpr int creatureResponse = 21;
    static constexpr int woundCollar = 22;
    static constexpr int woundBlood = 23;
    static constexpr int rainOcclusion = 24;     // off the fog weights' unit 8
};
