// The hardware ray-query scene of one map: its top-level structure of terrain and world models,
// the small per-frame scene of nearby creatures, and the records shaders cut leaves with. Only a
// device with ray queries builds one; programs that trace against it rebuild when its generation
// changes.
#pragma once
#include <cstdint>
#include <memory>

class KRRhiBuffer;
class KRRhiTexture;
class KRRhiTopLevelAS;
class ShaderProgram;

class KRTerrainRayScene {
public:
    // Takes the next generation of the process-wide count (the first scene is 1).
    KRTerrainRayScene();
    ~KRTerrainRayScene();
    KRTerrainRayScene(const KRTerrainRayScene&) = delete;
    KRTerrainRayScene& operator=(const KRTerrainRayScene&) = delete;

    // When the scene, the cutout records and the alpha masks exist: binds them ("uScene",
    // "RayCutouts", "uRayAlphaMasks", "uRayColours" when present) and sets "rayTracedShadows";
    // the creature scene too ("uCreatures", "rayCreatures") when it exists.
    void bindTo(ShaderProgram& program) const;

    std::uint64_t generation = 0;
    std::unique_ptr<KRRhiTopLevelAS> scene;
    std::unique_ptr<KRRhiTopLevelAS> creatureScene;
    std::unique_ptr<KRRhiBuffer> cutoutRecords;
    std::unique_ptr<KRRhiTexture> alphaMasks;
    std::unique_ptr<KRRhiTexture> modelColours;
};
