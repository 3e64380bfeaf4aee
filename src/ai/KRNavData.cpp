#include "ai/KRNavData.h"

#include "legacy/assets/V2MapFile.h"
#include "legacy/assets/V2MapRscFile.h"
#include "platform/KRLogger.h"
#include "world/core/KRWorldModel.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

constexpr std::uint8_t kHazardBits = KRNavData::Water | KRNavData::Danger | KRNavData::Steep;
constexpr std::uint8_t kBufferBits = KRNavData::NearWater | KRNavData::NearDanger | KRNavData::NearSteep;
constexpr std::uint8_t kNoClearanceLimit = 255;
constexpr std::uint8_t kClearanceCap = 254;

std::size_t bitMatrixBytes(std::int64_t regions)
{
    return static_cast<std::size_t>((regions * regions + 7) / 8);
}

bool bitAt(const std::vector<std::uint8_t>& matrix, int regionCount, int a, int b)
{
    const std::size_t bit = static_cast<std::size_t>(a - 1) * regionCount + static_cast<std::size_t>(b - 1);
    return bit / 8 < matrix.size() && (matrix[bit / 8] >> (bit % 8) & 1) != 0;
}

void setBit(std::vector<std::uint8_t>& matrix, int regionCount, int a, int b)
{
    const std::size_t bit = static_cast<std::size_t>(a - 1) * regionCount + static_cast<std::size_t>(b - 1);
    matrix[bit / 8] = static_cast<std::uint8_t>(matrix[bit / 8] | 1u << (bit % 8));
}

} // namespace

bool KRNavData::generate(const std::shared_ptr<V2MapFile>& map, const std::shared_ptr<V2MapRscFile>& rsc,
                         int hazardRadius, float maxSlopeDegrees, bool blockObjects, float minObjectRadius)
{
    if (!map) {
        krConsoleLine() << "[NavData] Cannot generate: map is null\n";
        return false;
    }
    m_width = map->getWidth();
    m_height = map->getHeight();
    m_flags.assign(cellCount(), 0);
    krConsoleLine() << "[NavData] Generating navigation data for " << m_width << "x" << m_height << " map...\n";
    computeBaseFlags(*map, rsc.get(), maxSlopeDegrees);
    if (blockObjects && rsc) {
        computeMapObjectBlocking(*map, *rsc, minObjectRadius);
    }
    runPipelineAfterBaseFlags(hazardRadius);
    return true;
}

void KRNavData::initAndRunPipeline(int width, int height, std::vector<std::uint8_t> flags, int hazardRadius)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_flags = std::move(flags);
    m_flags.resize(cellCount(), 0);
    runPipelineAfterBaseFlags(hazardRadius);
}

void KRNavData::announce(int stage, const std::string& name) const
{
    report(stage, name, 0.0f);
}

void KRNavData::report(int stage, const std::string& name, float fraction) const
{
    if (progressCallback) {
        progressCallback(stage, name, fraction);
    }
}

void KRNavData::computeBaseFlags(const V2MapFile& map, const V2MapRscFile* rsc, float maxSlopeDegrees)
{
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            std::uint8_t flags = map.hasWaterAt(x, y) ? Water : 0;
            if (rsc != nullptr && map.hasDangerTileAt(rsc, {x, y})) {
                flags = static_cast<std::uint8_t>(flags | Danger);
            }
            if (map.getGroundAngleAt(x, y) > maxSlopeDegrees) {
                flags = static_cast<std::uint8_t>(flags | Steep);
            }
            if ((flags & kHazardBits) == 0) {
                flags = static_cast<std::uint8_t>(flags | Walkable);
            }
            m_flags[indexOf(x, y)] = flags;
        }
    }
}

void KRNavData::computeMapObjectBlocking(const V2MapFile& map, const V2MapRscFile& rsc, float minObjectRadius)
{
    const float tile = map.getTileLength();
    int objects = 0;
    int blocked = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const std::uint16_t index = map.getObjectAt(static_cast<int>(indexOf(x, y)));
            if (index == 0 || index >= 0xFFFE) {
                continue;
            }
            const KRWorldModel* model = rsc.getWorldModel(index);
            const KRWorldModel::ObjectInfo* info = model != nullptr ? model->getObjectInfo() : nullptr;
            if (info == nullptr) {
                continue;
            }
            const float radius = static_cast<float>(info->radius) / 16.0f;
            const float top = static_cast<float>(info->yHi) / 16.0f;
            if (radius < minObjectRadius || top <= 3.0f) {
                continue;
            }
            ++objects;
            const int reach = static_cast<int>(std::ceil(radius / tile));
            const glm::vec3 anchor = map.getObjectAnchor(x, y);
            for (int cy = std::max(0, y - reach); cy <= std::min(m_height - 1, y + reach); ++cy) {
                for (int cx = std::max(0, x - reach); cx <= std::min(m_width - 1, x + reach); ++cx) {
                    const float dx = tile * (static_cast<float>(cx) + 0.5f) - anchor.x;
                    const float dz = tile * (static_cast<float>(cy) + 0.5f) - anchor.z;
                    std::uint8_t& flags = m_flags[indexOf(cx, cy)];
                    if (dx * dx + dz * dz <= radius * radius && (flags & ObjectBlocked) == 0) {
                        flags = static_cast<std::uint8_t>((flags | ObjectBlocked) & ~Walkable);
                        ++blocked;
                    }
                }
            }
        }
    }
    krConsoleLine() << "[NavData] Processed " << objects << " map objects, blocked " << blocked << " tiles\n";
}

void KRNavData::runPipelineAfterBaseFlags(int hazardRadius)
{
    if (hazardRadius > 0) {
        announce(2, "Hazard buffers");
        computeHazardBuffers(hazardRadius);
    }
    announce(3, "Regions");
    computeRegions();
    announce(4, "Clearance field");
    computeClearanceField();
    announce(5, "Corridor skeleton");
    computeCorridorSkeleton(2);
    announce(6, "Channel graph");
    buildChannelGraph(std::max(std::max(m_width, m_height) / 42, 24));
    announce(7, "Nearest nodes");
    computeNearestNodes(32);
    announce(8, "Nav hints");
    computeNavHints(6, 4);
    logSummary();
}

void KRNavData::computeHazardBuffers(int radius)
{
    const std::vector<std::uint8_t> before = m_flags;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if ((before[indexOf(x, y)] & Walkable) == 0) {
                continue;
            }
            std::uint8_t near = 0;
            for (int cy = std::max(0, y - radius); cy <= std::min(m_height - 1, y + radius); ++cy) {
                for (int cx = std::max(0, x - radius); cx <= std::min(m_width - 1, x + radius); ++cx) {
                    const std::uint8_t other = before[indexOf(cx, cy)];
                    near = static_cast<std::uint8_t>(near | ((other & Water) ? NearWater : 0) |
                                                     ((other & Danger) ? NearDanger : 0) |
                                                     ((other & Steep) ? NearSteep : 0));
                }
            }
            m_flags[indexOf(x, y)] = static_cast<std::uint8_t>(m_flags[indexOf(x, y)] | near);
        }
    }
}

void KRNavData::computeRegions()
{
    std::vector<std::int32_t> labels(cellCount(), 0);
    int areas = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (walkableAt(x, y) && labels[indexOf(x, y)] == 0) {
                floodFillRegion(x, y, ++areas, labels);
            }
        }
    }
    // Ids are 16-bit: areas past the last id keep region 0 rather than wrap onto a real region.
    m_regionCount = std::min(areas, kMaxRegions);
    m_regionIds.assign(cellCount(), 0);
    for (std::size_t cell = 0; cell < labels.size(); ++cell) {
        if (labels[cell] <= kMaxRegions) {
            m_regionIds[cell] = static_cast<std::uint16_t>(labels[cell]);
        }
    }
    if (areas > kMaxRegions) {
        krConsoleLine() << "[NavData] WARNING: Region count hit cap (" << kMaxRegions << "): " << areas - kMaxRegions
                        << " further walkable areas carry region 0\n";
    }
    computeRegionConnectivity();
}

void KRNavData::floodFillRegion(int x, int y, int label, std::vector<std::int32_t>& labels) const
{
    std::vector<std::size_t> queue{indexOf(x, y)};
    labels[queue.front()] = label;
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const int cx = static_cast<int>(queue[head] % m_width);
        const int cy = static_cast<int>(queue[head] / m_width);
        for (const auto& [dx, dy] : kNeighbourOrder) {
            if (walkableAt(cx + dx, cy + dy) && labels[indexOf(cx + dx, cy + dy)] == 0) {
                labels[indexOf(cx + dx, cy + dy)] = label;
                queue.push_back(indexOf(cx + dx, cy + dy));
            }
        }
    }
}

void KRNavData::computeRegionConnectivity()
{
    m_regionConnectivity.clear();
    if (m_regionCount == 0) {
        return;
    }
    if (m_regionCount > kMaxMatrixRegions) {
        krConsoleLine() << "[NavData] WARNING: " << m_regionCount << " regions exceed the " << kMaxMatrixRegions
                        << " a connectivity matrix is kept for; regions touch only themselves\n";
        return;
    }
    m_regionConnectivity.assign(bitMatrixBytes(m_regionCount), 0);
    const auto link = [this](std::uint16_t a, std::uint16_t b) {
        if (a != 0 && b != 0 && a != b) {
            setBit(m_regionConnectivity, m_regionCount, a, b);
            setBit(m_regionConnectivity, m_regionCount, b, a);
        }
    };
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const std::uint16_t here = m_regionIds[indexOf(x, y)];
            if (x + 1 < m_width) {
                link(here, m_regionIds[indexOf(x + 1, y)]);
            }
            if (y + 1 < m_height) {
                link(here, m_regionIds[indexOf(x, y + 1)]);
            }
        }
    }
}

void KRNavData::computeClearanceField()
{
    m_clearance.assign(cellCount(), 0);
    std::vector<std::size_t> queue;
    for (std::size_t cell = 0; cell < m_flags.size(); ++cell) {
        if (m_flags[cell] & Walkable) {
            m_clearance[cell] = kNoClearanceLimit;
        } else {
            queue.push_back(cell);
        }
    }
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint8_t value = m_clearance[queue[head]];
        if (value == kClearanceCap) {
            continue;
        }
        const int cx = static_cast<int>(queue[head] % m_width);
        const int cy = static_cast<int>(queue[head] / m_width);
        for (const auto& [dx, dy] : kNeighbourOrder) {
            if (inside(cx + dx, cy + dy) && m_clearance[indexOf(cx + dx, cy + dy)] > value + 1) {
                m_clearance[indexOf(cx + dx, cy + dy)] = static_cast<std::uint8_t>(value + 1);
                queue.push_back(indexOf(cx + dx, cy + dy));
            }
        }
    }
    int largest = 0;
    for (const std::uint8_t value : m_clearance) {
        if (value != kNoClearanceLimit) {
            largest = std::max<int>(largest, value);
        }
    }
    krConsoleLine() << "[NavData] Clearance field computed, max clearance: " << largest << " tiles\n";
}

void KRNavData::computeCorridorSkeleton(int minClearance)
{
    m_skeleton.assign(cellCount(), 0);
    if (m_clearance.empty()) {
        return;
    }
    constexpr std::array<std::array<int, 4>, 4> kAxes{{{0, -1, 0, 1}, {-1, 0, 1, 0}, {1, -1, -1, 1}, {-1, -1, 1, 1}}};
    int cells = 0;
    for (int y = 1; y < m_height - 1; ++y) {
        for (int x = 1; x < m_width - 1; ++x) {
            const int g = m_clearance[indexOf(x, y)];
            if (!walkableAt(x, y) || g < minClearance) {
                continue;
            }
            const bool ridge = std::any_of(kAxes.begin(), kAxes.end(), [&](const std::array<int, 4>& axis) {
                const int p = m_clearance[indexOf(x + axis[0], y + axis[1])];
                const int q = m_clearance[indexOf(x + axis[2], y + axis[3])];
                return g >= p && g >= q && (g > p || g > q);
            });
            if (ridge) {
                m_skeleton[indexOf(x, y)] = 1;
                ++cells;
            }
        }
    }
    krConsoleLine() << "[NavData] Corridor skeleton: " << cells << " tiles\n";
}

void KRNavData::computeNavHints(int radius, int threshold)
{
    m_navHints.assign(cellCount(), 0);
    const std::size_t stride = static_cast<std::size_t>(m_width) + 1;
    std::vector<std::int32_t> sums(stride * (static_cast<std::size_t>(m_height) + 1), 0);
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            const int blocked = (m_flags[indexOf(x, y)] & ObjectBlocked) ? 1 : 0;
            sums[(y + 1) * stride + x + 1] = blocked + sums[y * stride + x + 1] + sums[(y + 1) * stride + x] -
                                             sums[y * stride + x];
        }
    }
    int dense = 0;
    int hinted = 0;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!walkableAt(x, y)) {
                continue;
            }
            const std::size_t x0 = std::max(0, x - radius), x1 = std::min(x + radius, m_width - 1) + 1;
            const std::size_t y0 = std::max(0, y - radius), y1 = std::min(y + radius, m_height - 1) + 1;
            const int count = sums[y1 * stride + x1] - sums[y0 * stride + x1] - sums[y1 * stride + x0] +
                              sums[y0 * stride + x0];
            if (count < threshold) {
                continue;
            }
            std::uint8_t hints = DenseArea;
            ++dense;
            if (!m_nearestNode.empty() && m_nearestNode[indexOf(x, y)] != 0) {
                hints = static_cast<std::uint8_t>(hints | ChannelHint);
                ++hinted;
            }
            m_navHints[indexOf(x, y)] = hints;
        }
    }
    krConsoleLine() << "[NavData] Nav hints: " << dense << " dense tiles, " << hinted << " channel-recommended tiles "
                    << "(radius=" << radius << ", threshold=" << threshold << ")\n";
}

void KRNavData::logSummary() const
{
    const Stats stats = getStats();
    const float walkableShare =
        stats.totalTiles > 0 ? static_cast<float>(stats.walkable) * 100.0f / static_cast<float>(stats.totalTiles) : 0.0f;
    krConsoleLine() << "[NavData] Generation complete:\n"
                    << "  Total tiles: " << stats.totalTiles << "\n"
                    << "  Walkable: " << stats.walkable << " (" << walkableShare << "%)\n"
                    << "  Water: " << stats.water << "\n"
                    << "  Danger: " << stats.danger << "\n"
                    << "  Steep: " << stats.steep << "\n"
                    << "  Object blocked: " << stats.objectBlocked << "\n"
                    << "  Near hazard (buffer zone): " << stats.nearHazard << "\n"
                    << "  Regions: " << stats.regions << "\n"
                    << "  Skeleton tiles: " << stats.skeletonTiles << "\n"
                    << "  Channel nodes: " << stats.channelNodeCount << "\n"
                    << "  Channel edges: " << stats.channelEdgeCount << "\n"
                    << "  Dense area tiles: " << stats.denseTiles << "\n"
                    << "  Channel-hinted tiles: " << stats.channelHintedTiles << "\n";
}

std::uint8_t KRNavData::getFlags(int x, int y) const
{
    return inside(x, y) && !m_flags.empty() ? m_flags[indexOf(x, y)] : 0;
}

bool KRNavData::isWalkableIgnoringDanger(int x, int y) const
{
    const std::uint8_t flags = getFlags(x, y);
    return (flags & Walkable) != 0 || (flags & kHazardBits) == Danger;
}

std::uint16_t KRNavData::getRegionId(int x, int y) const
{
    return inside(x, y) && !m_regionIds.empty() ? m_regionIds[indexOf(x, y)] : 0;
}

bool KRNavData::areRegionsConnected(int a, int b) const
{
    if (a == b) {
        return true;
    }
    if (a <= 0 || b <= 0 || a > m_regionCount || b > m_regionCount) {
        return false;
    }
    return bitAt(m_regionConnectivity, m_regionCount, a, b);
}

bool KRNavData::isRegionReachable(int a, int b) const
{
    if (a <= 0 || b <= 0 || a > m_regionCount || b > m_regionCount) {
        return false;
    }
    return bitAt(m_regionReachability, m_regionCount, a, b);
}

std::uint8_t KRNavData::getClearance(int x, int y) const
{
    return inside(x, y) && !m_clearance.empty() ? m_clearance[indexOf(x, y)] : 0;
}

bool KRNavData::isSkeleton(int x, int y) const
{
    return inside(x, y) && !m_skeleton.empty() && m_skeleton[indexOf(x, y)] != 0;
}

std::uint8_t KRNavData::getNavHints(int x, int y) const
{
    return inside(x, y) && !m_navHints.empty() ? m_navHints[indexOf(x, y)] : 0;
}

float KRNavData::getMaxZigzagAmplitude(int x, int y) const
{
    if (!inside(x, y) || m_zigzagAmplitude.empty()) {
        return 0.5f;
    }
    return static_cast<float>(m_zigzagAmplitude[indexOf(x, y)]) / 512.0f;
}

bool KRNavData::isComprehensive() const
{
    return hasZigzagField() || hasAllPairsTable() || hasRegionReachability() || hasHubRouting();
}

KRNavData::Stats KRNavData::getStats() const
{
    Stats stats;
    stats.totalTiles = m_width * m_height;
    for (const std::uint8_t flags : m_flags) {
        stats.walkable += (flags & Walkable) ? 1 : 0;
        stats.water += (flags & Water) ? 1 : 0;
        stats.danger += (flags & Danger) ? 1 : 0;
        stats.steep += (flags & Steep) ? 1 : 0;
        stats.objectBlocked += (flags & ObjectBlocked) ? 1 : 0;
        stats.nearHazard += (flags & kBufferBits) ? 1 : 0;
    }
    stats.regions = m_regionCount;
    stats.skeletonTiles = static_cast<std::int32_t>(std::count_if(m_skeleton.begin(), m_skeleton.end(),
                                                                  [](std::uint8_t value) { return value != 0; }));
    stats.channelNodeCount = static_cast<std::int32_t>(m_channelNodes.size());
    stats.channelEdgeCount = static_cast<std::int32_t>(m_channelEdges.size());
    for (const std::uint8_t hints : m_navHints) {
        stats.denseTiles += (hints & DenseArea) ? 1 : 0;
        stats.channelHintedTiles += (hints & ChannelHint) ? 1 : 0;
    }
    return stats;
}

bool KRNavData::operator==(const KRNavData& other) const
{
    return m_width == other.m_width && m_height == other.m_height && m_flags == other.m_flags &&
           m_regionIds == other.m_regionIds && m_regionConnectivity == other.m_regionConnectivity &&
           m_regionCount == other.m_regionCount && m_navHints == other.m_navHints && m_clearance == other.m_clearance &&
           m_skeleton == other.m_skeleton && m_channelNodes == other.m_channelNodes &&
           m_channelEdges == other.m_channelEdges && m_nearestNode == other.m_nearestNode &&
           m_zigzagAmplitude == other.m_zigzagAmplitude &&
           m_allPairsCount == other.m_allPairsCount && m_allPairsNext == other.m_allPairsNext &&
           m_allPairsDist == other.m_allPairsDist && m_regionReachability == other.m_regionReachability &&
           m_hubNodes == other.m_hubNodes && m_hubNext == other.m_hubNext && m_hubDist == other.m_hubDist &&
           m_hubCount == other.m_hubCount && m_nearestHub == other.m_nearestHub;
}

void KRNavData::computeRegionTransitiveClosure()
{
    if (m_regionCount == 0 || m_regionConnectivity.empty()) {
        return;
    }
    const int regions = m_regionCount;
    krConsoleLine() << "[NavData] Region transitive closure (" << regions << " regions)...\n";
    std::vector<std::uint8_t> reach = m_regionConnectivity;
    for (int a = 1; a <= regions; ++a) {
        setBit(reach, regions, a, a);
    }
    for (int k = 1; k <= regions; ++k) {
        for (int i = 1; i <= regions; ++i) {
            if (!bitAt(reach, regions, i, k)) {
                continue;
            }
            for (int j = 1; j <= regions; ++j) {
                if (bitAt(reach, regions, k, j)) {
                    setBit(reach, regions, i, j);
                }
            }
        }
    }
    std::size_t pairs = 0;
    for (const std::uint8_t byte : reach) {
        pairs += static_cast<std::size_t>(std::popcount(byte));
    }
    m_regionReachability = std::move(reach);
    krConsoleLine() << "[NavData] Reachability: " << pairs << "/" << static_cast<std::int64_t>(regions) * regions
                    << " pairs\n";
}
