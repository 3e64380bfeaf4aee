// One generated cloud layer of the sky, and the named presets a map's cloud stack is built from.
// The parameter names are those of the generated-cloud shader's layer record, which receives them
// one to one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

// How a map draws its clouds.
enum KRCloudMode : int { KRCloudModeNone = 0, KRCloudModeTexture = 1, KRCloudModeGenerated = 2 };

struct KRCloudLayer {
    enum Kind : std::int32_t {
        Cirrus = 0, Cirrostratus = 1, Cirrocumulus = 2, Altostratus = 3,
        Altocumulus = 4, Stratus = 5, Stratocumulus = 6, Cumulus = 7, Unnamed = 8
    };
    static constexpr int kPresetCount = 8;

    std::int32_t kind = Unnamed;   // preset number; Unnamed until a preset sets it
    float amount = 1.0f;           // share in the sky composition; the renderer replaces it
    glm::vec2 baseSeed{0.0f};      // the preset's own noise offset
    float altitude = 0.0f;         // world units
    float featureSize = 0.0f;
    float streak = 0.0f;
    glm::vec2 seed{0.0f};          // noise offset drawn with (the renderer adds a per-composition offset)
    std::int32_t octaves = 0;
    float coverStart = 0.0f;
    float coverFull = 0.0f;
    float opacity = 0.0f;
    float weatherFade = 0.0f;
    std::string densityImage;      // under the runtime folder; empty when the layer has none
    float tileSize = 0.0f;
    float slabDepth = 0.0f;
    std::int32_t marchSteps = 0;
    float erosion = 0.0f;
    float weatherGrow = 0.0f;
    float repeatBreak = 0.0f;
    float patchSize = 0.0f;
    float patchStart = 0.0f;
    float patchFull = 0.0f;
    float patchStreak = 0.0f;
    float intensityVariation = 0.0f;
    float intensitySize = 0.0f;
    float fibreSize = 0.0f;
    float fibreStreak = 0.0f;
    float fibreAmount = 0.0f;
    float warp = 0.0f;
    float forwardScatter = 0.0f;
    float coreShade = 0.0f;
    float shadowStep = 0.0f;
    float horizonMerge = 0.0f;
    float halo = 0.0f;
    float driftFactor = 0.0f;
    float beamGone = 0.0f;
    float beamFull = 0.0f;
    float ambientShare = 0.0f;
    float beamShare = 0.0f;
    float aerialDensity = 0.0f;

    // The preset of a kind (cirrus for a value outside the eight).
    static KRCloudLayer preset(Kind kind);
    static KRCloudLayer cirrus() { return preset(Cirrus); }
    static KRCloudLayer cirrostratus() { return preset(Cirrostratus); }
    static KRCloudLayer cirrocumulus() { return preset(Cirrocumulus); }
    static KRCloudLayer altostratus() { return preset(Altostratus); }
    static KRCloudLayer altocumulus() { return preset(Altocumulus); }
    static KRCloudLayer stratus() { return preset(Stratus); }
    static KRCloudLayer stratocumulus() { return preset(Stratocumulus); }
    static KRCloudLayer cumulus() { return preset(Cumulus); }

    // The preset of that exact, case-sensitive name; sets `recognised` (when given) to whether the
    // name is one of the eight presets. Any other name yields the cirrus preset.
    static KRCloudLayer fromName(const std::string& name, bool* recognised);
    // The eight-layer stack a generated sky uses when the map names none.
    static std::vector<KRCloudLayer> defaultStack();
    // Stable order for drawing: highest altitude first.
    static void sortForCompositing(std::vector<KRCloudLayer>& layers);
};
