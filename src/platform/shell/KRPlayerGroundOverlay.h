// The ground under the hunter drawn on ImGui's foreground draw list: a foot marker coloured by
// the steepest slope around it, a downhill arrow, sixteen slope samples in two rings and a text
// block with the heights of the tile cell underfoot.
#pragma once
#include <array>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

class V2MapFile;

class KRPlayerGroundOverlay {
public:
    static constexpr float kSlideSlope = 35.0f;   // degrees from which the hunter slides
    static constexpr float kSteepSlope = 25.0f;
    static constexpr float kArrowSlope = 10.0f;

    struct Sample {
        glm::vec3 position{0.0f};
        float slope = 0.0f;
    };

    // What the map says about the ground at one place.
    struct Ground {
        glm::vec3 foot{0.0f};            // (x, map height, z)
        float cameraY = 0.0f;
        std::array<float, 4> corners{};   // h00, h10, h01, h11 of the cell under the foot
        int cellX = 0;
        int cellZ = 0;
        float cellFractionX = 0.0f;
        float cellFractionZ = 0.0f;
        float slope = 0.0f;               // degrees, from the cell's corners
        float maxSlope = 0.0f;            // the largest of slope and the samples' slopes
        glm::vec3 downhill{0.0f};         // unit, or zero on flat ground
        std::array<Sample, 16> samples{};
    };

    static Ground measure(const V2MapFile& map, const glm::vec3& player);
    static void draw(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection);

private:
    static void drawFoot(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection, ImVec2 foot);
    static void drawSamples(ImDrawList& drawList, const Ground& ground, const glm::mat4& viewProjection);
    static void drawText(ImDrawList& drawList, const Ground& ground, ImVec2 foot);
};
