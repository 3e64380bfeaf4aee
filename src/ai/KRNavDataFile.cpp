// The .navdata file: a header (magic, width, height, a section mask) and the cell flags, then
// each section the mask names (regions; clearance and skeleton; channel graph; hints; zigzag
// field; full route tables; region reachability; hub routing). Little-endian, no padding.
//
// Reading trusts nothing: every count is checked against what the file still holds before
// anything is allocated, and every id a table holds against the count it refers to, so that a
// short, stale or hostile file is refused as a whole and never leaves a half-read grid.
#include "ai/KRNavData.h"

#include "platform/KRLogger.h"

#include <algorithm>
#include <fstream>
#include <optional>

namespace {

constexpr std::uint32_t RegionsSection = 0x01;
constexpr std::uint32_t ClearanceSection = 0x02;
constexpr std::uint32_t ChannelSection = 0x04;
constexpr std::uint32_t HintsSection = 0x08;
constexpr std::uint32_t ZigzagSection = 0x10;
constexpr std::uint32_t AllPairsSection = 0x20;
constexpr std::uint32_t ReachabilitySection = 0x40;
constexpr std::uint32_t HubSection = 0x80;

std::size_t matrixBytes(std::uint64_t regions)
{
    return static_cast<std::size_t>((regions * regions + 7) / 8);
}

// Appends little-endian fields to a byte buffer.
class NavDataWriter {
public:
    template <typename T>
    void put(T value)
    {
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            m_bytes.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i) & 0xFF));
        }
    }
    template <typename T>
    void putAll(const std::vector<T>& values)
    {
        if constexpr (sizeof(T) == 1) {
            m_bytes.append(reinterpret_cast<const char*>(values.data()), values.size());
        } else {
            for (const T value : values) {
                put(value);
            }
        }
    }
    void putRaw(const char* data, std::size_t size) { m_bytes.append(data, size); }
    const std::string& bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

} // namespace

// Reads a file's fields into a grid, refusing the file at its first flaw.
class KRNavDataReader {
public:
    KRNavDataReader(std::ifstream& file, std::uint64_t size, KRNavData& grid) : m_file(file), m_left(size), m_grid(grid)
    {
    }

    // Empty when the file is whole and sound; else what is wrong with it.
    std::optional<std::string> read()
    {
        std::uint16_t width = 0, height = 0;
        if (!get(width) || !get(height) || !get(m_sections)) {
            return "header";
        }
        m_grid.m_width = width;
        m_grid.m_height = height;
        m_cells = static_cast<std::uint64_t>(width) * height;
        if (!getArray(m_grid.m_flags, m_cells)) {
            return "cell flags";
        }
        using Step = std::optional<std::string> (KRNavDataReader::*)();
        const std::pair<std::uint32_t, Step> steps[] = {
            {RegionsSection, &KRNavDataReader::readRegions},   {ClearanceSection, &KRNavDataReader::readClearance},
            {ChannelSection, &KRNavDataReader::readChannels},  {HintsSection, &KRNavDataReader::readHints},
            {ZigzagSection, &KRNavDataReader::readZigzag},     {AllPairsSection, &KRNavDataReader::readAllPairs},
            {ReachabilitySection, &KRNavDataReader::readReachability}, {HubSection, &KRNavDataReader::readHubs},
        };
        for (const auto& [bit, step] : steps) {
            if (m_sections & bit) {
                if (auto flaw = (this->*step)()) {
                    return flaw;
                }
            }
        }
        return std::nullopt;
    }

    std::uint32_t sections() const { return m_sections; }

private:

    template <typename T>
    bool get(T& value)
    {
        unsigned char bytes[sizeof(T)];
        if (m_left < sizeof(T) || !m_file.read(reinterpret_cast<char*>(bytes), sizeof(T))) {
            return false;
        }
        m_left -= sizeof(T);
        std::uint64_t assembled = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            assembled |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        }
        value = static_cast<T>(assembled);
        return true;
    }

    // Reads count values after making sure the file holds them all.
    template <typename T>
    bool getArray(std::vector<T>& values, std::uint64_t count)
    {
        if (count > m_left / sizeof(T)) {
            return false;
        }
        values.resize(static_cast<std::size_t>(count));
        if constexpr (sizeof(T) == 1) {
            if (!m_file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(count))) {
                return false;
            }
            m_left -= count;
            return true;
        } else {
            return std::all_of(values.begin(), values.end(), [this](T& value) { return get(value); });
        }
    }

    template <typename T>
    static bool allAtMost(const std::vector<T>& values, std::uint64_t limit)
    {
        return std::all_of(values.begin(), values.end(), [limit](T value) { return value <= limit; });
    }

    std::optional<std::string> readRegions()
    {
        std::uint32_t regions = 0;
        if (!get(regions)) {
            return "regions";
        }
        if (regions > static_cast<std::uint32_t>(KRNavData::kMaxMatrixRegions)) {
            return "region count " + std::to_string(regions) + " past " + std::to_string(KRNavData::kMaxMatrixRegions);
        }
        m_grid.m_regionCount = static_cast<std::int32_t>(regions);
        if (!getArray(m_grid.m_regionIds, m_cells) || !getArray(m_grid.m_regionConnectivity, matrixBytes(regions))) {
            return "regions";
        }
        if (!allAtMost(m_grid.m_regionIds, regions)) {
            return "region id past the region count";
        }
        return std::nullopt;
    }

    std::optional<std::string> readClearance()
    {
        if (!getArray(m_grid.m_clearance, m_cells) || !getArray(m_grid.m_skeleton, m_cells)) {
            return "clearance and skeleton";
        }
        return std::nullopt;
    }

    std::optional<std::string> readChannels()
    {
        std::uint32_t nodes = 0, edges = 0;
        if (!get(nodes) || !get(edges)) {
            return "channel graph";
        }
        if (nodes > KRNavData::kMaxChannelNodes || edges > KRNavData::kMaxChannelEdges) {
            return "channel graph of " + std::to_string(nodes) + " nodes and " + std::to_string(edges) + " edges";
        }
        if (static_cast<std::uint64_t>(nodes) * 5 + static_cast<std::uint64_t>(edges) * 7 > m_left) {
            return "channel graph";
        }
        m_grid.m_channelNodes.resize(nodes);
        for (KRNavData::ChannelNode& node : m_grid.m_channelNodes) {
            if (!get(node.x) || !get(node.y) || !get(node.clearance)) {
                return "channel graph";
            }
            if (node.x >= m_grid.m_width || node.y >= m_grid.m_height) {
                return "channel node outside the grid";
            }
        }
        m_grid.m_channelEdges.resize(edges);
        for (KRNavData::ChannelEdge& edge : m_grid.m_channelEdges) {
            if (!get(edge.nodeA) || !get(edge.nodeB) || !get(edge.length) || !get(edge.width)) {
                return "channel graph";
            }
        }
        m_grid.linkEdgeEnds();
        if (!getArray(m_grid.m_nearestNode, m_cells)) {
            return "nearest nodes";
        }
        if (!allAtMost(m_grid.m_nearestNode, nodes)) {
            return "nearest node past the node count";
        }
        return std::nullopt;
    }

    std::optional<std::string> readHints()
    {
        return getArray(m_grid.m_navHints, m_cells) ? std::nullopt : std::optional<std::string>("nav hints");
    }

    std::optional<std::string> readZigzag()
    {
        return getArray(m_grid.m_zigzagAmplitude, m_cells) ? std::nullopt : std::optional<std::string>("zigzag field");
    }

    std::optional<std::string> readAllPairs()
    {
        std::uint32_t count = 0;
        if (!get(count)) {
            return "all-pairs tables";
        }
        if (count > m_grid.m_channelNodes.size()) {
            return "all-pairs table of " + std::to_string(count) + " nodes for " +
                   std::to_string(m_grid.m_channelNodes.size()) + " channel nodes";
        }
        const std::uint64_t entries = static_cast<std::uint64_t>(count) * count;
        m_grid.m_allPairsCount = static_cast<std::int32_t>(count);
        if (!getArray(m_grid.m_allPairsNext, entries) || !getArray(m_grid.m_allPairsDist, entries)) {
            return "all-pairs tables";
        }
        if (!allAtMost(m_grid.m_allPairsNext, count)) {
            return "next hop past the table's node count";
        }
        return std::nullopt;
    }

    std::optional<std::string> readReachability()
    {
        std::uint32_t regions = 0;
        if (!get(regions)) {
            return "region reachability";
        }
        if (regions != static_cast<std::uint32_t>(m_grid.m_regionCount)) {
            return "reachability of " + std::to_string(regions) + " regions for " +
                   std::to_string(m_grid.m_regionCount);
        }
        if (!getArray(m_grid.m_regionReachability, matrixBytes(regions))) {
            return "region reachability";
        }
        return std::nullopt;
    }

    std::optional<std::string> readHubs()
    {
        std::uint32_t hubs = 0, nodes = 0;
        if (!get(hubs) || !get(nodes)) {
            return "hub routing";
        }
        if (nodes != m_grid.m_channelNodes.size() || hubs > nodes) {
            return "hub routing of " + std::to_string(hubs) + " hubs over " + std::to_string(nodes) + " nodes for " +
                   std::to_string(m_grid.m_channelNodes.size()) + " channel nodes";
        }
        m_grid.m_hubCount = static_cast<std::int32_t>(hubs);
        const std::uint64_t entries = static_cast<std::uint64_t>(hubs) * hubs;
        if (!getArray(m_grid.m_hubNodes, hubs) || !getArray(m_grid.m_hubNext, entries) ||
            !getArray(m_grid.m_hubDist, entries) || !getArray(m_grid.m_nearestHub, nodes)) {
            return "hub routing";
        }
        const bool nodesValid = std::all_of(m_grid.m_hubNodes.begin(), m_grid.m_hubNodes.end(),
                                            [nodes](std::uint16_t node) { return node != 0 && node <= nodes; });
        if (!nodesValid || !allAtMost(m_grid.m_hubNext, hubs) || !allAtMost(m_grid.m_nearestHub, hubs)) {
            return "hub id past its count";
        }
        return std::nullopt;
    }

    std::ifstream& m_file;
    std::uint64_t m_left;
    KRNavData& m_grid;
    std::uint32_t m_sections = 0;
    std::uint64_t m_cells = 0;
};

void KRNavData::linkEdgeEnds()
{
    for (std::size_t i = 0; i < m_channelEdges.size(); ++i) {
        for (const std::uint16_t end : {m_channelEdges[i].nodeA, m_channelEdges[i].nodeB}) {
            if (end != 0 && end <= m_channelNodes.size()) {
                m_channelNodes[end - 1u].edges.push_back(static_cast<std::uint16_t>(i));
            }
        }
    }
}

bool KRNavData::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        krConsoleLine() << "[NavData] Failed to open: " << path << "\n";
        return false;
    }
    const std::streamoff size = file.tellg();
    file.seekg(0);
    std::array<char, 8> magic{};
    if (size < static_cast<std::streamoff>(magic.size()) || !file.read(magic.data(), magic.size()) || magic != MAGIC) {
        krConsoleLine() << "[NavData] Invalid magic in: " << path << "\n";
        return false;
    }
    KRNavData loaded;
    KRNavDataReader reader(file, static_cast<std::uint64_t>(size) - magic.size(), loaded);
    if (const auto flaw = reader.read()) {
        krConsoleLine() << "[NavData] Refused " << path << ": " << *flaw << " cut short or out of bounds\n";
        return false;
    }
    loaded.progressCallback = std::move(progressCallback);
    *this = std::move(loaded);
    auto line = krConsoleLine();
    line << "[NavData] Loaded " << m_width << "x" << m_height;
    if (isComprehensive()) {
        line << " (comprehensive)";
    }
    if (reader.sections() & HubSection) {
        line << " [hub routing: " << m_hubNodes.size() << " hubs]";
    }
    line << " from " << path << "\n";
    return true;
}

std::uint32_t KRNavData::sectionsPresent() const
{
    // Region ids go out only with their connectivity matrix, which the file ties to the count.
    const bool regions = !m_regionIds.empty() && (m_regionCount == 0 || !m_regionConnectivity.empty());
    return (regions ? RegionsSection : 0) | (!m_clearance.empty() ? ClearanceSection : 0) |
           (!m_channelNodes.empty() ? ChannelSection : 0) | (!m_navHints.empty() ? HintsSection : 0) |
           (!m_zigzagAmplitude.empty() ? ZigzagSection : 0) | (!m_allPairsNext.empty() ? AllPairsSection : 0) |
           (!m_regionReachability.empty() ? ReachabilitySection : 0) | (hasHubRouting() ? HubSection : 0);
}

bool KRNavData::save(const std::string& path) const
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        krConsoleLine() << "[NavData] Failed to create: " << path << "\n";
        return false;
    }
    const std::uint32_t sections = sectionsPresent();
    if (!m_regionIds.empty() && !(sections & RegionsSection)) {
        krConsoleLine() << "[NavData] Regions not saved: " << m_regionCount << " regions exceed the "
                        << kMaxMatrixRegions << " a file holds\n";
    }
    NavDataWriter out;
    out.putRaw(MAGIC.data(), MAGIC.size());
    out.put(static_cast<std::uint16_t>(m_width));
    out.put(static_cast<std::uint16_t>(m_height));
    out.put(sections);
    out.putAll(m_flags);
    if (sections & RegionsSection) {
        out.put(static_cast<std::uint32_t>(m_regionCount));
        out.putAll(m_regionIds);
        out.putAll(m_regionConnectivity);
    }
    if (sections & ClearanceSection) {
        out.putAll(m_clearance);
        out.putAll(m_skeleton);
    }
    if (sections & ChannelSection) {
        out.put(static_cast<std::uint32_t>(m_channelNodes.size()));
        out.put(static_cast<std::uint32_t>(m_channelEdges.size()));
        for (const ChannelNode& node : m_channelNodes) {
            out.put(node.x);
            out.put(node.y);
            out.put(node.clearance);
        }
        for (const ChannelEdge& edge : m_channelEdges) {
            out.put(edge.nodeA);
            out.put(edge.nodeB);
            out.put(edge.length);
            out.put(edge.width);
        }
        out.putAll(m_nearestNode);
    }
    if (sections & HintsSection) {
        out.putAll(m_navHints);
    }
    if (sections & ZigzagSection) {
        out.putAll(m_zigzagAmplitude);
    }
    if (sections & AllPairsSection) {
        out.put(static_cast<std::uint32_t>(m_allPairsCount));
        out.putAll(m_allPairsNext);
        out.putAll(m_allPairsDist);
    }
    if (sections & ReachabilitySection) {
        out.put(static_cast<std::uint32_t>(m_regionCount));
        out.putAll(m_regionReachability);
    }
    if (sections & HubSection) {
        out.put(static_cast<std::uint32_t>(m_hubNodes.size()));
        out.put(static_cast<std::uint32_t>(m_channelNodes.size()));
        out.putAll(m_hubNodes);
        out.putAll(m_hubNext);
        out.putAll(m_hubDist);
        out.putAll(m_nearestHub);
    }
    file.write(out.bytes().data(), static_cast<std::streamsize>(out.bytes().size()));
    krConsoleLine() << "[NavData] Saved to " << path << "\n";
    return true;
}
