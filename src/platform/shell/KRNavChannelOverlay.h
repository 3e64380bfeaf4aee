// The creature navigation channel graph drawn on ImGui's foreground draw list around the viewer:
// edges coloured by their width, nodes by their clearance. Every edge and node is visited each
// frame; only those within 960 units of the viewer are drawn. Over the graph, the channel routes
// of creatures: the legs still ahead in yellow, the leg being walked in grey, the next node ringed.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

    // One creature's channel route: node ids in walking order and the index of the node it heads for.
    struct Route {
        bool active = false;
        std::vector<std::uint16_t> nodes;
        std::int32_t current = 0;
    };

    // Draws onto drawList; the display size places projected points.
    static void draw(ImDrawList& drawList, const Source& source, const std::vector<Route>& routes,
                     const glm::mat4& viewProjection, const glm::vec3& viewer, ImVec2 displaySize);

private:
    struct Node {
        ImVec2 screen;
        bool drawable = false;
        bool near = false;
    };
    static Node place(const Source& source, int x, int z, const glm::mat4& viewProjection, const glm::vec3& viewer,
                      ImVec2 displaySize);
    static void drawRoute(ImDrawList& drawList, const std::vector<Node>& nodes, const Route& route);
};
