// Per-vertex foliage parts baked from a model's texture: how much a vertex bends and which part of
// the plant it belongs to.
#pragma once
#include <cstdint>

class KRFoliageWeights {
public:
    struct Part {
        float weight = 0.0f;
        float partA = 0.0f;
        float partB = 0.0f;
        std::uint8_t marker = 0; // 1: the part applies
    };
};
