// The sole shapes of one character model: per foot a 64 × 64 coverage mask of the ground the
// foot touches when planted, its size and its centre in model space.
#pragma once
#include "ai/core/KRGaitTable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRFootprintShapes {
public:
    struct Shape {
        std::vector<std::uint8_t> mask;   // 64 × 64, row = z cell; empty for a foot without a shape
        float halfSize = 0.0f;            // half the side of the square the mask covers
        glm::vec3 centre{0.0f};
        float coverage = 0.0f;            // share of set cells
    };
    static constexpr int kMaskSide = 64;

    // One shape per contact cluster of the gait table, drawn from the clip's contact frames.
    static std::unique_ptr<KRFootprintShapes> buildFromGait(const KRGaitTable& gait, const std::string& clipName,
                                                            const KRGaitTable::FrameSource& source,
                                                            const std::uint32_t* triangles, int triangleCount);
    // One shape per sole found among the lowest triangles of a pose, sorted by rising x.
    static std::unique_ptr<KRFootprintShapes> buildFromPose(const glm::vec3* positions, int vertexCount,
                                                            const std::uint32_t* triangles, int triangleCount);

    // Some shape has a size and a mask.
    bool any() const;

    std::vector<Shape> contacts;
};
