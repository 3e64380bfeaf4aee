// Colours and data the sky and the fog use: the colour of the sky at the horizon for the hour and
// the weather, made from a map's fade (distance fog) colours, and the repair of a fog-zone grid's
// border.
#pragma once
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

class HorizonColor {
public:
    // A map's fade colours on the 0..255 scale, as its resource file gives them.
    struct Fades {
        glm::vec3 day{0.0f};
        glm::vec3 dawn{0.0f};
        glm::vec3 night{0.0f};
    };

    // The fade colour of the hour (0 day, 1 dawn and dusk, 2 night) in 0..1; always the day's
    // with dayColourOnly.
    static glm::vec3 mapFadeRgb(const Fades& fades, bool dayColourOnly, int timeOfDay);
    // The fade colour turned toward the hour's sky (fully with a map-colour weight of 0, not at
    // all with 1), then toward an overcast grey by the weather (0..1).
    static glm::vec3 skyHorizon(const glm::vec3& fade, int timeOfDay, float mapColourWeight, float weather);
    // The same for a sun elevation in degrees, blended between the two hours around it.
    static glm::vec3 skyHorizonForElevation(const Fades& fades, bool dayColourOnly, float elevationDegrees,
                                            float mapColourWeight, float weather);
};

// On a square fog-zone grid of side n (row-major, 0 = no zone), a border cell whose zone occurs
// nowhere on the line just inside takes the value of its inner neighbour. Left, right, top and
// bottom lines in that order. Returns the cells changed (a corner may count twice); nothing
// when n ≤ 2 or the grid holds fewer than n² bytes.
int krScrubFogBorderStripes(std::vector<std::uint8_t>& grid, int n);
