// The bake's comprehensive phases: the zigzag field, shortcut edges across open ground, and the
// next-hop route tables over the channel graph (every pair of nodes on graphs of up to 4000
// nodes, hub nodes above that).
#include "ai/KRNavData.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <queue>

namespace {

constexpr float kUnreachable = 1e9f;
constexpr int kZigzagRadius = 6;
constexpr int kShortcutReach = 128;

using CostMatrix = std::vector<float>;

struct HeapEntry {
    float distance = 0.0f;
    std::uint16_t node = 0;
    bool operator>(const HeapEntry& other) const { return distance > other.distance; }
};
using MinHeap = std::priority_queue<HeapEntry, std::vector<HeapEntry>, std::greater<>>;

std::uint16_t storedCost(float cost)
{
    return static_cast<std::uint16_t>(std::min(cost, 65535.0f));
}

// Floyd–Warshall with the intermediate as the outer loop, skipping rows that cannot reach it.
template <typename Progress>
void relaxAllPairs(CostMatrix& cost, std::vector<std::uint16_t>& next, std::size_t n, Progress progress)
{
    for (std::size_t k = 0; k < n; ++k) {
        for (std::size_t i = 0; i < n; ++i) {
            const float viaK = cost[i * n + k];
            if (viaK >= kUnreachable) {
                continue;
            }
            for (std::size_t j = 0; j < n; ++j) {
                if (viaK + cost[k * n + j] < cost[i * n + j]) {
                    cost[i * n + j] = viaK + cost[k * n + j];
                    next[i * n + j] = next[i * n + k];
                }
            }
        }
        progress(k);
    }
}

std::size_t storeCosts(const CostMatrix& cost, std::vector<std::uint16_t>& dist)
{
    std::size_t reachable = 0;
    for (std::size_t i = 0; i < cost.size(); ++i) {
        if (cost[i] < kUnreachable) {
            dist[i] = storedCost(cost[i]);
            ++reachable;
        }
    }
    return reachable;
}

} // namespace

bool KRNavData::runComprehensivePhases()
{
    if (m_width < 1 || m_height < 1 || m_flags.empty()) {
        krConsoleLine() << "[NavData] Cannot run comprehensive phases: no base navdata generated\n";
        return false;
    }
    const std::size_t n = m_channelNodes.size();
    krConsoleLine() << "[NavData] Starting comprehensive generation (" << n << " channel nodes)...\n";
    const bool fullTable = n <= kFullTableNodeLimit;
    if (!fullTable) {
        krConsoleLine() << "[NavData] Node count " << n << " exceeds full all-pairs threshold (" << kFullTableNodeLimit
                        << "). Full table would require " << n * n / 131072 << " MB.\n"
                        << "[NavData] Using hub-based hierarchical routing instead.\n";
    }
    announce(9, "Zigzag clearance");
    computeZigzagClearanceField();
    announce(10, "Visibility graph");
    computeVisibilityGraph();
    announce(11, "All-pairs shortest path");
    if (fullTable) {
        computeAllPairsShortestPath();
    } else {
        identifyHubNodes();
        computeHubAllPairsShortestPath();
        assignNearestHubs();
    }
    announce(12, "Region reachability");
    computeRegionTransitiveClosure();
    announce(13, "Complete");
    auto line = krConsoleLine();
    line << "[NavData] Comprehensive generation complete.\n"
         << "  Zigzag clearance tiles: " << m_zigzagAmplitude.size() << "\n";
    if (fullTable) {
        line << "  All-pairs table: " << m_allPairsCount << "x" << m_allPairsCount << " nodes\n";
    } else {
        line << "  Hub routing: " << m_hubCount << " hub nodes (from " << n << " total)\n"
             << "  Hub table: " << static_cast<std::int64_t>(m_hubCount) * m_hubCount / 256 << " KB\n";
    }
    line << "  Region reachability: " << m_regionCount << "x" << m_regionCount << "\n";
    return true;
}

void KRNavData::computeZigzagClearanceField()
{
    m_zigzagAmplitude.assign(cellCount(), 0);
    if (m_clearance.empty()) {
        return;
    }
    krConsoleLine() << "[NavData] Computing per-tile zigzag clearance (radius=" << kZigzagRadius << ")...\n";
    std::size_t supported = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            int e = walkableAt(x, y) ? m_clearance[indexOf(x, y)] : 0;
            for (int dy = -kZigzagRadius; dy <= kZigzagRadius && e > 0; ++dy) {
                for (int dx = -kZigzagRadius; dx <= kZigzagRadius && e > 0; ++dx) {
                    if (!inside(x + dx, y + dy)) {
                        e = 0;
                    } else if (walkableAt(x + dx, y + dy)) {
                        e = std::min<int>(e, m_clearance[indexOf(x + dx, y + dy)]);
                    } else {
                        e = std::min(e, std::max(std::abs(dx), std::abs(dy)));
                    }
                }
            }
            const float amplitude = std::min(static_cast<float>(e) * 0.1f, 0.5f) * 512.0f;
            m_zigzagAmplitude[indexOf(x, y)] = static_cast<std::uint8_t>(std::min(amplitude, 255.0f));
            supported += m_zigzagAmplitude[indexOf(x, y)] != 0 ? 1 : 0;
        }
        const int rows = y + 1;
        if (rows % 64 == 0) {
            report(9, "Zigzag clearance", static_cast<float>(rows) / static_cast<float>(m_height));
        }
        if (rows % 256 == 0) {
            krConsoleLine() << "[NavData] Zigzag clearance: row " << rows << "/" << m_height << "\n";
        }
    }
    krConsoleLine() << "[NavData] Zigzag clearance: " << supported << "/" << cellCount() << " tiles support zigzag\n";
}

bool KRNavData::shortcutWidth(const ChannelNode& a, const ChannelNode& b, std::uint8_t& width) const
{
    int x = a.x, y = a.y;
    const int dx = std::abs(b.x - x), dy = -std::abs(b.y - y);
    const int stepX = x < b.x ? 1 : -1, stepY = y < b.y ? 1 : -1;
    int error = dx + dy;
    width = 255;
    while (x != b.x || y != b.y) {
        if (!walkableAt(x, y)) {
            return false;
        }
        width = std::min(width, m_clearance[indexOf(x, y)]);
        const int doubled = 2 * error;
        if (doubled >= dy) {
            error += dy;
            x += stepX;
        }
        if (doubled <= dx) {
            error += dx;
            y += stepY;
        }
    }
    return width >= 2;
}

void KRNavData::computeVisibilityGraph()
{
    const std::size_t n = m_channelNodes.size();
    if (n == 0 || m_clearance.empty()) {
        return;
    }
    krConsoleLine() << "[NavData] Computing visibility graph (" << n << " nodes, " << n * (n - 1) / 2 << " pairs)...\n";
    std::size_t shortcuts = 0;
    bool edgesFull = false;
    for (std::size_t i = 0; i < n && !edgesFull; ++i) {
        for (std::size_t j = i + 1; j < n && !edgesFull; ++j) {
            const ChannelNode& a = m_channelNodes[i];
            const ChannelNode& b = m_channelNodes[j];
            const auto idA = static_cast<std::uint16_t>(i + 1), idB = static_cast<std::uint16_t>(j + 1);
            std::uint8_t width = 0;
            if (std::abs(a.x - b.x) > kShortcutReach || std::abs(a.y - b.y) > kShortcutReach ||
                hasEdgeBetween(idA, idB) || !shortcutWidth(a, b, width)) {
                continue;
            }
            edgesFull = !appendEdge(idA, idB, static_cast<int>(nodeDistance(idA, idB)), width);
            shortcuts += edgesFull ? 0 : 1;
        }
        report(10, "Visibility graph", static_cast<float>(i + 1) / static_cast<float>(n));
        if ((i + 1) % 100 == 0) {
            krConsoleLine() << "[NavData] Visibility: " << i + 1 << "/" << n << " nodes, " << shortcuts << " shortcuts\n";
        }
    }
    if (edgesFull) {
        krConsoleLine() << "[NavData] WARNING: Channel edge count hit cap (" << kMaxChannelEdges
                        << "); no further shortcuts\n";
    }
    krConsoleLine() << "[NavData] Visibility graph: " << shortcuts << " shortcuts added\n";
}

void KRNavData::computeAllPairsShortestPath()
{
    const std::size_t n = m_channelNodes.size();
    if (n == 0) {
        return;
    }
    m_allPairsCount = static_cast<std::int32_t>(n);
    const std::uint64_t megabytes = static_cast<std::uint64_t>(n) * n * 8 / (1u << 20);
    if (static_cast<std::uint64_t>(n) * n * 8 > (std::uint64_t{1} << 31)) {
        krConsoleLine() << "[NavData] ABORTED: Full all-pairs would require " << megabytes << " MB for " << n
                        << " nodes. This exceeds the 2 GB safety limit.\n"
                        << "[NavData] The hub-based routing path should have been used. "
                        << "Clearing all-pairs data.\n";
        m_allPairsCount = 0;
        m_allPairsNext.clear();
        m_allPairsDist.clear();
        return;
    }
    krConsoleLine() << "[NavData] Floyd-Warshall all-pairs (" << n << " nodes, ~" << megabytes << " MB)...\n";
    CostMatrix cost(n * n, kUnreachable);
    m_allPairsNext.assign(n * n, 0);
    m_allPairsDist.assign(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        cost[i * n + i] = 0.0f;
        m_allPairsNext[i * n + i] = static_cast<std::uint16_t>(i + 1);
    }
    for (const ChannelEdge& edge : m_channelEdges) {
        if (getChannelNode(edge.nodeA) == nullptr || getChannelNode(edge.nodeB) == nullptr) {
            continue;
        }
        const std::size_t a = edge.nodeA - 1u, b = edge.nodeB - 1u;
        if (edge.length < cost[a * n + b]) {
            cost[a * n + b] = edge.length;
            m_allPairsNext[a * n + b] = edge.nodeB;
        }
        if (edge.length < cost[b * n + a]) {
            cost[b * n + a] = edge.length;
            m_allPairsNext[b * n + a] = edge.nodeA;
        }
    }
    relaxAllPairs(cost, m_allPairsNext, n, [&](std::size_t k) {
        report(11, "All-pairs shortest path", static_cast<float>(k + 1) / static_cast<float>(n));
        if ((k + 1) % 100 == 0) {
            krConsoleLine() << "[NavData] Floyd-Warshall: " << k + 1 << "/" << n << "\n";
        }
    });
    const std::size_t reachable = storeCosts(cost, m_allPairsDist);
    krConsoleLine() << "[NavData] All-pairs: " << reachable << "/" << n * n << " reachable\n";
}

void KRNavData::identifyHubNodes()
{
    m_hubNodes.clear();
    if (m_channelNodes.empty() || m_regionIds.empty()) {
        return;
    }
    const auto regionOf = [this](std::uint16_t id) {
        const ChannelNode* node = getChannelNode(id);
        return node != nullptr ? m_regionIds[indexOf(node->x, node->y)] : std::uint16_t{0};
    };
    std::vector<std::uint16_t> gateways, junctions;
    for (std::size_t i = 0; i < m_channelNodes.size(); ++i) {
        const auto id = static_cast<std::uint16_t>(i + 1);
        const std::uint16_t region = regionOf(id);
        const auto& edges = m_channelNodes[i].edges;
        const bool gateway = region != 0 && std::any_of(edges.begin(), edges.end(), [&](std::uint16_t index) {
            const ChannelEdge& edge = m_channelEdges[index];
            const std::uint16_t other = regionOf(edge.nodeA == id ? edge.nodeB : edge.nodeA);
            return other != 0 && other != region;
        });
        if (gateway && gateways.size() < kMaxHubs) {
            gateways.push_back(id);
        } else if (!gateway && edges.size() > 2 && m_channelNodes[i].clearance > 2) {
            junctions.push_back(id);
        }
    }
    std::stable_sort(junctions.begin(), junctions.end(), [this](std::uint16_t a, std::uint16_t b) {
        return m_channelNodes[a - 1].clearance > m_channelNodes[b - 1].clearance;
    });
    junctions.resize(std::min(junctions.size(), kMaxHubs - gateways.size()));
    m_hubNodes = gateways;
    m_hubNodes.insert(m_hubNodes.end(), junctions.begin(), junctions.end());
    std::sort(m_hubNodes.begin(), m_hubNodes.end());
    krConsoleLine() << "[NavData] Hub nodes: " << m_hubNodes.size() << " / " << m_channelNodes.size() << " ("
                    << gateways.size() << " gateways + " << junctions.size() << " junctions)\n";
}

std::vector<float> KRNavData::dijkstraFrom(std::uint16_t source, std::vector<std::uint16_t>& predecessor) const
{
    predecessor.assign(m_channelNodes.size() + 1, 0);
    return spreadFrom({source}, [&](std::uint16_t from, std::uint16_t to) { predecessor[to] = from; });
}

std::vector<float> KRNavData::spreadFrom(const std::vector<std::uint16_t>& sources,
                                         const std::function<void(std::uint16_t from, std::uint16_t to)>& shorter) const
{
    std::vector<float> best(m_channelNodes.size() + 1, kUnreachable);
    MinHeap heap;
    for (const std::uint16_t source : sources) {
        best[source] = 0.0f;
        heap.push({0.0f, source});
    }
    while (!heap.empty()) {
        const HeapEntry entry = heap.top();
        heap.pop();
        if (entry.distance > best[entry.node]) {
            continue;
        }
        for (const std::uint16_t index : m_channelNodes[entry.node - 1].edges) {
            const ChannelEdge& edge = m_channelEdges[index];
            const std::uint16_t other = edge.nodeA == entry.node ? edge.nodeB : edge.nodeA;
            if (getChannelNode(other) == nullptr || entry.distance + edge.length >= best[other]) {
                continue;
            }
            best[other] = entry.distance + edge.length;
            shorter(entry.node, other);
            heap.push({best[other], other});
        }
    }
    return best;
}

void KRNavData::computeHubAllPairsShortestPath()
{
    const std::size_t hubs = m_hubNodes.size();
    if (hubs == 0) {
        return;
    }
    m_hubCount = static_cast<std::int32_t>(hubs);
    krConsoleLine() << "[NavData] Hub Floyd-Warshall (" << hubs << " hubs, ~" << hubs * hubs / 131072 << " MB)...\n";
    std::vector<std::uint16_t> hubOfNode(m_channelNodes.size() + 1, 0);
    for (std::size_t h = 0; h < hubs; ++h) {
        hubOfNode[m_hubNodes[h]] = static_cast<std::uint16_t>(h + 1);
    }
    CostMatrix cost(hubs * hubs, kUnreachable);
    m_hubNext.assign(hubs * hubs, 0);
    m_hubDist.assign(hubs * hubs, 0);
    for (std::size_t h = 0; h < hubs; ++h) {
        cost[h * hubs + h] = 0.0f;
        m_hubNext[h * hubs + h] = static_cast<std::uint16_t>(h + 1);
    }
    for (const ChannelEdge& edge : m_channelEdges) {
        const std::uint16_t a = edge.nodeA <= m_channelNodes.size() ? hubOfNode[edge.nodeA] : 0;
        const std::uint16_t b = edge.nodeB <= m_channelNodes.size() ? hubOfNode[edge.nodeB] : 0;
        if (a == 0 || b == 0) {
            continue;
        }
        if (edge.length < cost[(a - 1u) * hubs + (b - 1u)]) {
            cost[(a - 1u) * hubs + (b - 1u)] = edge.length;
            m_hubNext[(a - 1u) * hubs + (b - 1u)] = b;
        }
        if (edge.length < cost[(b - 1u) * hubs + (a - 1u)]) {
            cost[(b - 1u) * hubs + (a - 1u)] = edge.length;
            m_hubNext[(b - 1u) * hubs + (a - 1u)] = a;
        }
    }
    std::vector<std::uint16_t> predecessor;
    for (std::size_t a = 0; a < hubs; ++a) {
        const std::uint16_t source = m_hubNodes[a];
        const std::vector<float> best = dijkstraFrom(source, predecessor);
        for (std::size_t b = 0; b < hubs; ++b) {
            const std::uint16_t target = m_hubNodes[b];
            if (b == a || best[target] >= cost[a * hubs + b]) {
                continue;
            }
            cost[a * hubs + b] = best[target];
            // The hub met first after the source on the way to the target.
            std::uint16_t firstHub = static_cast<std::uint16_t>(b + 1);
            for (std::uint16_t node = target; node != source; node = predecessor[node]) {
                firstHub = hubOfNode[node] != 0 ? hubOfNode[node] : firstHub;
            }
            m_hubNext[a * hubs + b] = firstHub;
        }
        report(11, "Hub all-pairs shortest path", static_cast<float>(a + 1) / static_cast<float>(hubs));
    }
    relaxAllPairs(cost, m_hubNext, hubs, [](std::size_t) {});
    const std::size_t reachable = storeCosts(cost, m_hubDist);
    krConsoleLine() << "[NavData] Hub all-pairs: " << reachable << "/" << hubs * hubs << " reachable pairs\n";
}

void KRNavData::assignNearestHubs()
{
    if (m_hubNodes.empty() || m_channelNodes.empty()) {
        return;
    }
    m_nearestHub.assign(m_channelNodes.size(), 0);
    for (std::size_t h = 0; h < m_hubNodes.size(); ++h) {
        m_nearestHub[m_hubNodes[h] - 1u] = static_cast<std::uint16_t>(h + 1);
    }
    spreadFrom(m_hubNodes, [this](std::uint16_t from, std::uint16_t to) { m_nearestHub[to - 1u] = m_nearestHub[from - 1u]; });
    const auto assigned = std::count_if(m_nearestHub.begin(), m_nearestHub.end(), [](std::uint16_t hub) { return hub != 0; });
    krConsoleLine() << "[NavData] Nearest hub assignment: " << assigned << "/" << m_channelNodes.size()
                    << " nodes assigned\n";
}
