// A grid of lights over an interior (a tower room or a lamp-lit camp), as the models lit by it
// read it: where the grid lies, how large its cells are, and the light's base height and colour.
#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

class KRRhiTexture;

struct KRLightGrid {
    glm::vec2 origin{0.0f}; // world x and z of the grid's corner
    float cell = 1.0f;      // world units per cell
    int size = 0;           // cells per side; a grid counts only when above 0
    float baseHeight = 0.0f;
    glm::vec3 colour{1.0f};
    std::vector<glm::vec4> cells;       // size x size, row after row
    std::vector<glm::vec4> secondCells; // a second value per cell, same layout; may be empty
    std::vector<glm::vec4> rooms;       // one room value per cell; may be empty
    std::uint64_t version = 0;          // changed by the publisher whenever the contents change
};

// What a model holds of a light grid: the record and the textures the shaders sample.
struct KRLightGridView {
    const KRLightGrid* grid = nullptr;
    KRRhiTexture* texture = nullptr;
    KRRhiTexture* roomTexture = nullptr; // lamp grids only

    bool counts() const { return grid != nullptr && texture != nullptr && grid->size > 0; }
    bool roomCounts() const { return counts() && roomTexture != nullptr; }
};
