#include "platform/shell/KRNavChannelOverlay.h"

#include "ai/KRNavData.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kNdcBound = 1.2f;
constexpr float kLift = 2.0f;

} // namespace

KRNavChannelOverlay::Node KRNavChannelOverlay::place(const Source& source, int x, int z,
                                                     const glm::mat4& viewProjection, const glm::vec3& viewer,
                                                     ImVec2 displaySize)
{
    const float worldX = source.tileLength * (static_cast<float>(x) + 0.5f);
    const float worldZ = source.tileLength * (static_cast<float>(z) + 0.5f);
    const float dx = worldX - viewer.x;
    const float dz = worldZ - viewer.z;
    Node node;
    node.near = dx * dx + dz * dz <= kNearDistance * kNearDistance;
    const float height = source.groundHeight ? source.groundHeight(worldX, worldZ) : 0.0f;
    const glm::vec4 clip = viewProjection * glm::vec4(worldX, height + kLift, worldZ, 1.0f);
    if (clip.w <= 0.0f) {
        return node;
    }
    const float ndcX = clip.x / clip.w;
    const float ndcY = clip.y / clip.w;
    node.drawable = std::fabs(ndcX) <= kNdcBound && std::fabs(ndcY) <= kNdcBound;
    node.screen = ImVec2((ndcX + 1.0f) * 0.5f * displaySize.x, (1.0f - ndcY) * 0.5f * displaySize.y);
    return node;
}

void KRNavChannelOverlay::draw(ImDrawList& drawList, const Source& source, const std::vector<Route>& routes,
                               const glm::mat4& viewProjection, const glm::vec3& viewer, ImVec2 displaySize)
{
    const KRNavData* nav = source.navData;
    if (nav == nullptr || nav->getChannelNodeCount() == 0) {
        return;
    }
    std::vector<Node> nodes(nav->getChannelNodeCount() + 1);   // by id; id 0 is no node
    for (std::size_t id = 1; id < nodes.size(); ++id) {
        const KRNavData::ChannelNode* node = nav->getChannelNode(static_cast<std::uint16_t>(id));
        nodes[id] = place(source, node->x, node->y, viewProjection, viewer, displaySize);
    }
    for (std::size_t index = 0; index < nav->getChannelEdgeCount(); ++index) {
        const KRNavData::ChannelEdge* edge = nav->getChannelEdge(static_cast<std::uint16_t>(index));
        const Node& a = nodes[edge->nodeA];
        const Node& b = nodes[edge->nodeB];
        if ((a.near || b.near) && a.drawable && b.drawable) {
            const int c = std::min(40 * edge->width, 255);
            drawList.AddLine(a.screen, b.screen, IM_COL32(255 - c, c, 80, 100), 1.0f);
        }
    }
    for (std::size_t id = 1; id < nodes.size(); ++id) {
        if (nodes[id].near && nodes[id].drawable) {
            const std::uint8_t clearance = nav->getChannelNode(static_cast<std::uint16_t>(id))->clearance;
            const int g = clearance < 7 ? 40 * clearance : 255;
            drawList.AddCircleFilled(nodes[id].screen, 3.0f, IM_COL32(100, g, 255, 180));
        }
    }
    for (const Route& route : routes) {
        if (route.active) {
            drawRoute(drawList, nodes, route);
        }
    }
}

void KRNavChannelOverlay::drawRoute(ImDrawList& drawList, const std::vector<Node>& nodes, const Route& route)
{
    // A route may name a node the graph does not hold: such a node is not drawable.
    const auto drawable = [&](std::size_t j) -> const Node* {
        const std::uint16_t id = route.nodes[j];
        return id != 0 && id < nodes.size() && nodes[id].drawable ? &nodes[id] : nullptr;
    };
    const std::size_t count = route.nodes.size();
    const std::size_t current = static_cast<std::size_t>(std::max(route.current, 0));
    for (std::size_t j = std::max<std::size_t>(current, 1); j < count; ++j) {
        const Node* from = drawable(j - 1);
        const Node* to = drawable(j);
        if (from != nullptr && to != nullptr) {
            const bool walking = j - 1 < current;
            drawList.AddLine(from->screen, to->screen, walking ? IM_COL32(100, 100, 100, 120) : IM_COL32(255, 255, 0, 220),
                             2.5f);
        }
    }
    if (current < count) {
        if (const Node* next = drawable(current)) {
            drawList.AddCircleFilled(next->screen, 5.0f, IM_COL32(255, 255, 0, 255));
            drawList.AddCircle(next->screen, 8.0f, IM_COL32(255, 200, 0, 180), 0, 2.0f);
        }
    }
}
