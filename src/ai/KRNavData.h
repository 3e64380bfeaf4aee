// The navigation grid of one map: one cell per map tile with its flags (walkable, water, lethal
// fog, steep, object-blocked and the buffer zones around them), the 8-connected walkable regions,
// a clearance field, a corridor skeleton along the middle of open ground and per-cell hints;
// over the skeleton a sparse channel graph with bounded A* routes, and the optional route tables
// a bake adds (zigzag field, shortcut edges, all-pairs or hub next-hop tables, region
// reachability). A grid is generated from a map or read from a .navdata file, and never changes
// afterwards: any number of threads may query it at once without a lock.
//
// Cells are (x, y) with x the tile column and y the tile row; every per-cell array is stored row
// by row (index x + y·width). Node ids are 1-based (0: no node); edge indices are 0-based.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class V2MapFile;
class V2MapRscFile;

class KRNavData {
public:
    enum Flag : std::uint8_t {
        Walkable = 0x01,
        Water = 0x02,
        Danger = 0x04,
        Steep = 0x08,
        NearWater = 0x10,
        NearDanger = 0x20,
        NearSteep = 0x40,
        ObjectBlocked = 0x80,
    };
    enum Hint : std::uint8_t {
        DenseArea = 0x01,
        ChannelHint = 0x02,
    };

    static constexpr std::array<char, 8> MAGIC{'K', 'R', 'N', 'A', 'V', '0', '1', '\0'};
    // Region ids are 16-bit: areas found once this many regions exist carry region 0.
    static constexpr int kMaxRegions = 65535;
    // The region connectivity and reachability matrices (R² bits) are kept only up to this many
    // regions (8 MB); a grid with more keeps its region ids without the matrices.
    static constexpr int kMaxMatrixRegions = 8192;
    static constexpr std::size_t kMaxChannelNodes = 60000;
    // Edge indices are 16-bit: shortcuts stop being added at this many edges.
    static constexpr std::size_t kMaxChannelEdges = 65535;
    static constexpr std::size_t kFullTableNodeLimit = 4000;
    static constexpr std::size_t kMaxHubs = 4000;

    struct ChannelNode {
        std::uint16_t x = 0, y = 0;
        std::uint8_t clearance = 0;
        std::vector<std::uint16_t> edges;   // indices of every edge touching the node
        bool operator==(const ChannelNode&) const = default;
    };
    struct ChannelEdge {
        std::uint16_t nodeA = 0, nodeB = 0;
        std::uint16_t length = 0;
        std::uint8_t width = 0;   // smallest clearance along the edge
        bool operator==(const ChannelEdge&) const = default;
    };
    using Path = std::vector<std::uint16_t>;

    struct Stats {
        std::int32_t totalTiles = 0, walkable = 0, water = 0, danger = 0, steep = 0, objectBlocked = 0;
        std::int32_t nearHazard = 0, regions = 0, skeletonTiles = 0, channelNodeCount = 0, channelEdgeCount = 0;
        std::int32_t denseTiles = 0, channelHintedTiles = 0;
    };

    // Told when each stage of generation or of the comprehensive phases begins (fraction 0) and
    // how far long phases have got.
    using ProgressCallback = std::function<void(int stage, const std::string& name, float fraction)>;
    ProgressCallback progressCallback;

    // ---- generation ----
    // Builds the whole grid from the map; false (with a log line) only for a null map. A null
    // resource file gives no lethal fog and no object blocking.
    bool generate(const std::shared_ptr<V2MapFile>& map, const std::shared_ptr<V2MapRscFile>& rsc, int hazardRadius,
                  float maxSlopeDegrees, bool blockObjects, float minObjectRadius);
    // Takes the given cell flags and runs the pipeline from the hazard buffers on.
    void initAndRunPipeline(int width, int height, std::vector<std::uint8_t> flags, int hazardRadius);

    // ---- the bake's comprehensive phases ----
    bool runComprehensivePhases();
    void computeZigzagClearanceField();
    void computeVisibilityGraph();
    void computeAllPairsShortestPath();
    void identifyHubNodes();
    void computeHubAllPairsShortestPath();
    void assignNearestHubs();
    void computeRegionTransitiveClosure();

    // ---- the .navdata file ----
    // Reads a file into this (empty) grid. A file that cannot be read, carries another magic,
    // ends early, or holds a count or id out of its bounds is refused with a log line, and the
    // grid stays as it was.
    bool load(const std::string& path);
    bool save(const std::string& path) const;
    // The sections save writes (bits 0 to 7).
    std::uint32_t sectionsPresent() const;

    // ---- cell queries (0 / false outside the grid or on an empty array) ----
    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    std::uint8_t getFlags(int x, int y) const;
    bool isWalkableIgnoringDanger(int x, int y) const;
    bool hasWater(int x, int y) const { return (getFlags(x, y) & Water) != 0; }
    bool isNearWater(int x, int y) const { return (getFlags(x, y) & NearWater) != 0; }
    bool isNearSteep(int x, int y) const { return (getFlags(x, y) & NearSteep) != 0; }
    bool isObjectBlocked(int x, int y) const { return (getFlags(x, y) & ObjectBlocked) != 0; }
    std::uint16_t getRegionId(int x, int y) const;
    int getRegionCount() const { return m_regionCount; }
    bool areRegionsConnected(int a, int b) const;
    bool isRegionReachable(int a, int b) const;
    std::uint8_t getClearance(int x, int y) const;
    bool isSkeleton(int x, int y) const;
    std::uint8_t getNavHints(int x, int y) const;
    float getMaxZigzagAmplitude(int x, int y) const;
    Stats getStats() const;
    // Whether any route table of the bake is present.
    bool isComprehensive() const;
    bool hasZigzagField() const { return !m_zigzagAmplitude.empty(); }
    bool hasAllPairsTable() const { return !m_allPairsNext.empty(); }
    bool hasRegionReachability() const { return !m_regionReachability.empty(); }
    bool hasHubRouting() const { return !m_hubNodes.empty() && !m_hubNext.empty(); }
    int getHubCount() const { return m_hubCount; }
    int getAllPairsCount() const { return m_allPairsCount; }

    // ---- the channel graph and its routes ----
    std::size_t getChannelNodeCount() const { return m_channelNodes.size(); }
    std::size_t getChannelEdgeCount() const { return m_channelEdges.size(); }
    const ChannelNode* getChannelNode(std::uint16_t id) const;
    const ChannelEdge* getChannelEdge(std::uint16_t index) const;
    std::uint16_t getNearestChannelNode(int x, int y) const;
    Path findChannelPath(std::uint16_t from, std::uint16_t to, std::uint8_t minWidth) const;
    Path lookupChannelPath(std::uint16_t from, std::uint16_t to) const;
    Path astarChannelPath(std::uint16_t from, std::uint16_t to, std::uint8_t minWidth) const;

    bool operator==(const KRNavData& other) const;

private:
    friend class KRNavDataReader;

    // The fixed order in which the eight neighbours of a cell are visited: (dx, dy).
    static constexpr std::array<std::array<int, 2>, 8> kNeighbourOrder{
        {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};

    std::size_t cellCount() const { return static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height); }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    std::size_t indexOf(int x, int y) const { return static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * m_width; }
    bool walkableAt(int x, int y) const { return inside(x, y) && (m_flags[indexOf(x, y)] & Walkable) != 0; }
    void announce(int stage, const std::string& name) const;
    void report(int stage, const std::string& name, float fraction) const;

    // Generation stages.
    void computeBaseFlags(const V2MapFile& map, const V2MapRscFile* rsc, float maxSlopeDegrees);
    void computeMapObjectBlocking(const V2MapFile& map, const V2MapRscFile& rsc, float minObjectRadius);
    void runPipelineAfterBaseFlags(int hazardRadius);
    void computeHazardBuffers(int radius);
    void computeRegions();
    void floodFillRegion(int x, int y, int label, std::vector<std::int32_t>& labels) const;
    void computeRegionConnectivity();
    void computeClearanceField();
    void computeCorridorSkeleton(int minClearance);
    void computeNavHints(int radius, int threshold);
    void logSummary() const;

    // The channel graph.
    void buildChannelGraph(int spacing);
    void addKeyNodes(std::vector<std::uint16_t>& nodeIdMap);
    void addSpacedNodes(std::vector<std::uint16_t>& nodeIdMap, int spacing);
    void addCorridorEdges(const std::vector<std::uint16_t>& nodeIdMap);
    void walkCorridorEdge(std::uint16_t origin, int firstX, int firstY, const std::vector<std::uint16_t>& nodeIdMap);
    std::uint16_t appendNode(int x, int y, std::vector<std::uint16_t>& nodeIdMap);
    bool appendEdge(std::uint16_t a, std::uint16_t b, int length, std::uint8_t width);
    bool hasEdgeBetween(std::uint16_t a, std::uint16_t b) const;
    bool eligibleSkeleton(int x, int y) const;
    void computeNearestNodes(std::uint16_t maxSteps);
    void linkEdgeEnds();
    float nodeDistance(std::uint16_t a, std::uint16_t b) const;

    // Route tables.
    Path lookupAllPairs(std::uint16_t from, std::uint16_t to) const;
    Path lookupThroughHubs(std::uint16_t from, std::uint16_t to) const;
    bool shortcutWidth(const ChannelNode& a, const ChannelNode& b, std::uint8_t& width) const;
    std::vector<float> dijkstraFrom(std::uint16_t source, std::vector<std::uint16_t>& predecessor) const;
    // Shortest distances over the channel graph from the sources (each at 0), indexed by node id;
    // `shorter(from, to)` hears of each shorter way found to a node.
    std::vector<float> spreadFrom(const std::vector<std::uint16_t>& sources,
                                  const std::function<void(std::uint16_t from, std::uint16_t to)>& shorter) const;

    int m_width = 0, m_height = 0;
    std::vector<std::uint8_t> m_flags;
    std::vector<std::uint16_t> m_regionIds;
    std::vector<std::uint8_t> m_regionConnectivity;
    std::int32_t m_regionCount = 0;
    std::vector<std::uint8_t> m_navHints;
    std::vector<std::uint8_t> m_clearance;
    std::vector<std::uint8_t> m_skeleton;
    std::vector<ChannelNode> m_channelNodes;
    std::vector<ChannelEdge> m_channelEdges;
    std::vector<std::uint16_t> m_nearestNode;

    std::vector<std::uint8_t> m_zigzagAmplitude;
    std::int32_t m_allPairsCount = 0;
    std::vector<std::uint16_t> m_allPairsNext, m_allPairsDist;
    std::vector<std::uint8_t> m_regionReachability;
    std::vector<std::uint16_t> m_hubNodes, m_hubNext, m_hubDist;
    std::int32_t m_hubCount = 0;
    std::vector<std::uint16_t> m_nearestHub;
};
