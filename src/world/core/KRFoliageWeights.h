// Per-vertex foliage parts baked from a painted weights image laid over a model's texture: how
// much a vertex sways in the wind, how far it gives way to a body and how heavy a body it takes
// to move it. Red paints the sway, green the give and blue the weight; texels below half alpha
// paint nothing.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

class KRFoliageWeights {
public:
    struct Part {
        float sway = 0.0f;
        float give = 0.0f;
        float need = 0.0f;      // weight of the body that moves it, in hunters
        bool painted = false;
    };

    // One part per position. Vertices at the same place (to a thousandth of the model's largest
    // extent) are painted alike, from the mean of the opaque texels under their texture
    // coordinates (clamped to the image). All unpainted for a missing or empty image, no
    // positions, or a texture coordinate count that differs from the position count.
    static std::vector<Part> bake(const std::vector<glm::vec3>& positions, const std::vector<glm::vec2>& uvs,
                                  const std::uint8_t* rgba, int width, int height);
};
