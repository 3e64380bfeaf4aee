// The channel graph over the corridor skeleton, the nearest node of each cell, and routes over
// the graph: from the bake's route tables when the grid has them, else by bounded A*.
#include "ai/KRNavData.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>
#include <unordered_map>

namespace {

constexpr int kMaxCorridorSteps = 200;
constexpr int kMaxAstarExpansions = 2000;

struct OpenEntry {
    float f = 0.0f;
    std::uint16_t node = 0;
    bool operator>(const OpenEntry& other) const { return f > other.f; }
};

} // namespace

bool KRNavData::eligibleSkeleton(int x, int y) const
{
    return inside(x, y) && m_skeleton[indexOf(x, y)] != 0;
}

std::uint16_t KRNavData::appendNode(int x, int y, std::vector<std::uint16_t>& nodeIdMap)
{
    if (m_channelNodes.size() >= kMaxChannelNodes) {
        return 0;
    }
    ChannelNode node;
    node.x = static_cast<std::uint16_t>(x);
    node.y = static_cast<std::uint16_t>(y);
    node.clearance = m_clearance[indexOf(x, y)];
    m_channelNodes.push_back(std::move(node));
    const auto id = static_cast<std::uint16_t>(m_channelNodes.size());
    nodeIdMap[indexOf(x, y)] = id;
    return id;
}

bool KRNavData::appendEdge(std::uint16_t a, std::uint16_t b, int length, std::uint8_t width)
{
    if (m_channelEdges.size() >= kMaxChannelEdges) {
        return false;
    }
    m_channelEdges.push_back({a, b, static_cast<std::uint16_t>(std::clamp(length, 0, 65535)), width});
    const auto index = static_cast<std::uint16_t>(m_channelEdges.size() - 1);
    m_channelNodes[a - 1].edges.push_back(index);
    m_channelNodes[b - 1].edges.push_back(index);
    return true;
}

bool KRNavData::hasEdgeBetween(std::uint16_t a, std::uint16_t b) const
{
    const auto& edges = m_channelNodes[a - 1].edges;
    return std::any_of(edges.begin(), edges.end(), [&](std::uint16_t index) {
        const ChannelEdge& edge = m_channelEdges[index];
        return (edge.nodeA == a && edge.nodeB == b) || (edge.nodeA == b && edge.nodeB == a);
    });
}

void KRNavData::buildChannelGraph(int spacing)
{
    m_channelNodes.clear();
    m_channelEdges.clear();
    if (m_skeleton.empty()) {
        return;
    }
    std::vector<std::uint16_t> nodeIdMap(cellCount(), 0);
    addKeyNodes(nodeIdMap);
    addSpacedNodes(nodeIdMap, spacing);
    addCorridorEdges(nodeIdMap);
    if (m_channelNodes.size() >= kMaxChannelNodes) {
        krConsoleLine() << "[NavData] WARNING: Channel node count hit cap (" << kMaxChannelNodes
                        << "). Consider increasing node spacing for this map size.\n";
    }
    krConsoleLine() << "[NavData] Channel graph: " << m_channelNodes.size() << " nodes, " << m_channelEdges.size()
                    << " edges (spacing=" << spacing << ")\n";
}

void KRNavData::addKeyNodes(std::vector<std::uint16_t>& nodeIdMap)
{
    for (int y = 1; y < m_height - 1; ++y) {
        for (int x = 1; x < m_width - 1; ++x) {
            if (m_skeleton[indexOf(x, y)] == 0) {
                continue;
            }
            const auto neighbours = std::count_if(kNeighbourOrder.begin(), kNeighbourOrder.end(),
                                                  [&](const auto& step) { return eligibleSkeleton(x + step[0], y + step[1]); });
            if (neighbours != 2) {
                appendNode(x, y, nodeIdMap);
            }
        }
    }
}

void KRNavData::addSpacedNodes(std::vector<std::uint16_t>& nodeIdMap, int spacing)
{
    std::vector<std::uint8_t> visited(cellCount(), 0);
    const auto unvisited = [&](int x, int y) { return eligibleSkeleton(x, y) && visited[indexOf(x, y)] == 0; };
    for (std::size_t i = 0; i < m_channelNodes.size(); ++i) {
        const int originX = m_channelNodes[i].x, originY = m_channelNodes[i].y;
        visited[indexOf(originX, originY)] = 1;
        for (const auto& [dx, dy] : kNeighbourOrder) {
            int x = originX + dx, y = originY + dy;
            if (!unvisited(x, y)) {
                continue;
            }
            visited[indexOf(x, y)] = 1;
            if (nodeIdMap[indexOf(x, y)] != 0) {
                continue;
            }
            bool reachedSpacing = true;
            for (int step = 1; step < spacing && reachedSpacing; ++step) {
                int nextX = -1, nextY = -1;
                bool ontoNode = false;
                for (const auto& [sx, sy] : kNeighbourOrder) {
                    if (!unvisited(x + sx, y + sy)) {
                        continue;
                    }
                    if (nodeIdMap[indexOf(x + sx, y + sy)] != 0) {
                        nextX = x + sx, nextY = y + sy, ontoNode = true;
                        break;
                    }
                    if (nextX < 0) {
                        nextX = x + sx, nextY = y + sy;
                    }
                }
                if (nextX < 0) {
                    reachedSpacing = false;
                    break;
                }
                x = nextX, y = nextY;
                visited[indexOf(x, y)] = 1;
                reachedSpacing = !ontoNode;
            }
            if (reachedSpacing) {
                appendNode(x, y, nodeIdMap);
            }
        }
    }
}

void KRNavData::addCorridorEdges(const std::vector<std::uint16_t>& nodeIdMap)
{
    for (std::size_t i = 0; i < m_channelNodes.size(); ++i) {
        const int x = m_channelNodes[i].x, y = m_channelNodes[i].y;
        for (const auto& [dx, dy] : kNeighbourOrder) {
            if (eligibleSkeleton(x + dx, y + dy)) {
                walkCorridorEdge(static_cast<std::uint16_t>(i + 1), x + dx, y + dy, nodeIdMap);
            }
        }
    }
}

void KRNavData::walkCorridorEdge(std::uint16_t origin, int firstX, int firstY, const std::vector<std::uint16_t>& nodeIdMap)
{
    const std::size_t originCell = indexOf(m_channelNodes[origin - 1].x, m_channelNodes[origin - 1].y);
    std::vector<std::size_t> path{indexOf(firstX, firstY)};
    std::uint8_t width = std::min(m_clearance[originCell], m_clearance[path.front()]);
    for (int steps = 1; steps <= kMaxCorridorSteps; ++steps) {
        const std::size_t cell = path.back();
        width = std::min(width, m_clearance[cell]);
        const std::uint16_t reached = nodeIdMap[cell];
        if (reached != 0 && reached != origin) {
            if (!hasEdgeBetween(origin, reached)) {
                appendEdge(origin, reached, steps, width);
            }
            return;
        }
        const int cx = static_cast<int>(cell % m_width), cy = static_cast<int>(cell / m_width);
        std::size_t next = originCell;   // the origin is never a candidate: it stands for none
        for (const auto& [dx, dy] : kNeighbourOrder) {
            if (!eligibleSkeleton(cx + dx, cy + dy)) {
                continue;
            }
            const std::size_t candidate = indexOf(cx + dx, cy + dy);
            if (candidate == originCell || std::find(path.begin(), path.end(), candidate) != path.end()) {
                continue;
            }
            next = candidate;
            if (nodeIdMap[candidate] != 0) {
                break;
            }
        }
        if (next == originCell) {
            return;
        }
        path.push_back(next);
    }
}

void KRNavData::computeNearestNodes(std::uint16_t maxSteps)
{
    m_nearestNode.assign(cellCount(), 0);
    if (m_channelNodes.empty()) {
        return;
    }
    std::vector<int> distance(cellCount(), std::numeric_limits<int>::max());
    std::vector<std::size_t> queue;
    for (std::size_t i = 0; i < m_channelNodes.size(); ++i) {
        const std::size_t cell = indexOf(m_channelNodes[i].x, m_channelNodes[i].y);
        m_nearestNode[cell] = static_cast<std::uint16_t>(i + 1);
        distance[cell] = 0;
        queue.push_back(cell);
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::size_t cell = queue[head];
        const int d = distance[cell];
        if (d + 1 > maxSteps) {
            continue;
        }
        const int cx = static_cast<int>(cell % m_width), cy = static_cast<int>(cell / m_width);
        for (const auto& [dx, dy] : kNeighbourOrder) {
            if (!walkableAt(cx + dx, cy + dy) || distance[indexOf(cx + dx, cy + dy)] <= d + 1) {
                continue;
            }
            distance[indexOf(cx + dx, cy + dy)] = d + 1;
            m_nearestNode[indexOf(cx + dx, cy + dy)] = m_nearestNode[cell];
            queue.push_back(indexOf(cx + dx, cy + dy));
        }
    }
}

const KRNavData::ChannelNode* KRNavData::getChannelNode(std::uint16_t id) const
{
    return id == 0 || id > m_channelNodes.size() ? nullptr : &m_channelNodes[id - 1];
}

const KRNavData::ChannelEdge* KRNavData::getChannelEdge(std::uint16_t index) const
{
    return index < m_channelEdges.size() ? &m_channelEdges[index] : nullptr;
}

std::uint16_t KRNavData::getNearestChannelNode(int x, int y) const
{
    return inside(x, y) && !m_nearestNode.empty() ? m_nearestNode[indexOf(x, y)] : 0;
}

float KRNavData::nodeDistance(std::uint16_t a, std::uint16_t b) const
{
    const ChannelNode& from = m_channelNodes[a - 1];
    const ChannelNode& to = m_channelNodes[b - 1];
    return std::hypot(static_cast<float>(from.x) - static_cast<float>(to.x),
                      static_cast<float>(from.y) - static_cast<float>(to.y));
}

KRNavData::Path KRNavData::findChannelPath(std::uint16_t from, std::uint16_t to, std::uint8_t minWidth) const
{
    if (getChannelNode(from) == nullptr || getChannelNode(to) == nullptr) {
        return {};
    }
    if (from == to) {
        return {from};
    }
    if (!m_allPairsNext.empty()) {
        return lookupChannelPath(from, to);
    }
    if (hasHubRouting()) {
        Path path = lookupChannelPath(from, to);
        if (!path.empty()) {
            return path;
        }
    }
    return astarChannelPath(from, to, minWidth);
}

KRNavData::Path KRNavData::lookupChannelPath(std::uint16_t from, std::uint16_t to) const
{
    if (!m_allPairsNext.empty() && from != 0 && to != 0 && from <= m_allPairsCount && to <= m_allPairsCount) {
        return lookupAllPairs(from, to);
    }
    return lookupThroughHubs(from, to);
}

KRNavData::Path KRNavData::lookupAllPairs(std::uint16_t from, std::uint16_t to) const
{
    if (from == to) {
        return {from};
    }
    const std::size_t count = static_cast<std::size_t>(m_allPairsCount);
    Path path{from};
    std::uint16_t current = from;
    for (std::size_t hop = 0; hop <= count; ++hop) {
        current = m_allPairsNext[(current - 1) * count + (to - 1)];
        if (current == 0) {
            return {};
        }
        path.push_back(current);
        if (current == to) {
            return path;
        }
    }
    return {};
}

KRNavData::Path KRNavData::lookupThroughHubs(std::uint16_t from, std::uint16_t to) const
{
    if (!hasHubRouting() || getChannelNode(from) == nullptr || getChannelNode(to) == nullptr) {
        return {};
    }
    if (from == to) {
        return {from};
    }
    const std::uint16_t hubFrom = from <= m_nearestHub.size() ? m_nearestHub[from - 1] : 0;
    const std::uint16_t hubTo = to <= m_nearestHub.size() ? m_nearestHub[to - 1] : 0;
    if (hubFrom == 0 || hubTo == 0) {
        return {};
    }
    if (hubFrom == hubTo) {
        return astarChannelPath(from, to, 1);
    }
    const std::size_t hubs = static_cast<std::size_t>(m_hubCount);
    const std::uint16_t fromHubNode = m_hubNodes[hubFrom - 1];
    const std::uint16_t toHubNode = m_hubNodes[hubTo - 1];
    Path result = from == fromHubNode ? Path{from} : astarChannelPath(from, fromHubNode, 1);
    if (result.empty()) {
        return {};
    }
    std::vector<std::uint16_t> chain{hubFrom};
    for (std::size_t hop = 0; chain.back() != hubTo; ++hop) {
        const std::uint16_t next = m_hubNext[(chain.back() - 1) * hubs + (hubTo - 1)];
        if (next == 0 || hop > hubs) {
            return {};
        }
        chain.push_back(next);
    }
    const Path last = to == toHubNode ? Path{to} : astarChannelPath(toHubNode, to, 1);
    if (last.empty()) {
        return {};
    }
    const auto append = [&result](const Path& piece) {
        const bool joined = !piece.empty() && piece.front() == result.back();
        result.insert(result.end(), piece.begin() + (joined ? 1 : 0), piece.end());
    };
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
        const std::uint16_t a = m_hubNodes[chain[i] - 1], b = m_hubNodes[chain[i + 1] - 1];
        if (a != b) {
            append(astarChannelPath(a, b, 1));
        }
    }
    append(last);
    return result;
}

KRNavData::Path KRNavData::astarChannelPath(std::uint16_t from, std::uint16_t to, std::uint8_t minWidth) const
{
    if (getChannelNode(from) == nullptr || getChannelNode(to) == nullptr) {
        return {};
    }
    if (from == to) {
        return {from};
    }
    std::unordered_map<std::uint16_t, float> costSoFar{{from, 0.0f}};
    std::unordered_map<std::uint16_t, std::uint16_t> predecessor;
    std::priority_queue<OpenEntry, std::vector<OpenEntry>, std::greater<>> open;
    open.push({nodeDistance(from, to), from});
    for (int taken = 0; !open.empty() && taken < kMaxAstarExpansions; ++taken) {
        const std::uint16_t node = open.top().node;
        open.pop();
        if (node == to) {
            Path path{to};
            while (path.back() != from) {
                path.push_back(predecessor.at(path.back()));
            }
            std::reverse(path.begin(), path.end());
            return path;
        }
        for (const std::uint16_t index : m_channelNodes[node - 1].edges) {
            const ChannelEdge& edge = m_channelEdges[index];
            const std::uint16_t neighbour = edge.nodeA == node ? edge.nodeB : edge.nodeA;
            if (edge.width < minWidth || getChannelNode(neighbour) == nullptr) {
                continue;
            }
            const float tentative = costSoFar[node] + static_cast<float>(edge.length);
            const auto known = costSoFar.find(neighbour);
            if (known != costSoFar.end() && known->second <= tentative) {
                continue;
            }
            costSoFar[neighbour] = tentative;
            predecessor[neighbour] = node;
            open.push({tentative + nodeDistance(neighbour, to), neighbour});
        }
    }
    return {};
}
