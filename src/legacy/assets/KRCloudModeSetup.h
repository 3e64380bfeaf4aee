// Installs a map's cloud mode on its skies: the generated-cloud renderer with its layer stack when
// the clouds are generated, and in every mode the per-time-of-day sky colours derived from the
// skies' zenith colours.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRGeneratedClouds;
class KRRhiDevice;
class V2Sky;

// The skies of a map; a V1 map has the day sky only.
struct KRMapSkies {
    V2Sky* dawn = nullptr;
    V2Sky* day = nullptr;
    V2Sky* night = nullptr;
};

class KRCloudModeSetup {
public:
    // Colours for day, dusk and night (indices 0, 1, 2) from the skies' zenith colours, logged.
    static std::array<glm::vec3, 3> deriveTimeOfDayColors(const KRMapSkies& skies);

    // mode: 0 none, 1 texture, 2 generated. In mode 2 the layers are built from the names (an empty
    // list gives the default stack) and given to the renderer, which is made (from the runtime
    // folder above shaderFolder) when there is none. Every sky then gets the colours, the renderer
    // (or none) and the mode.
    static void apply(int mode, const std::vector<std::string>& layerNames, float renderScale, std::uint32_t seed,
                      float temporalBlend, KRRhiDevice& device, const std::string& shaderFolder, const KRMapSkies& skies,
                      std::unique_ptr<KRGeneratedClouds>& renderer);
};
