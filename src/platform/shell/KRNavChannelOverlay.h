// The creature navigation channel graph drawn on ImGui's foreground draw list around the viewer:
// edges coloured by their width, nodes by their clearance. Every edge and node is visited each
// frame; only those within 960 units of the viewer are drawn.
#pragma once
#include <functional>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <imgui.h>

class KRNavData;

class KRNavChannelOverlay {
public:
    static constexpr float kNearDistance = 960.0f;

    // What the entry point lends the overlay: the graph and the map's ground under it.
    struct Source {
        const KRNavData* navData = nullptr;
        std::function<float(float x, float z)> groundHeight;
        float tileLength = 16.0f;
    };

    // Draws onto drawList; the display size places projected points.
    static void draw(ImDrawList& drawList, const Source& source, const glm::mat4& viewProjection,
                     const glm::vec3& viewer, ImVec2 displaySize);

private:
    struct Node {
        ImVec2 screen;
        bool drawable = false;
        bool near = false;
    };
    static Node place(const Source& source, int x, int z, const glm::mat4& viewProjection, const glm::vec3& viewer,
                      ImVec2 displaySize);
};
