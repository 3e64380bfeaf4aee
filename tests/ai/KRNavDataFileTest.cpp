// The .navdata file: what save writes load reads back into an equal grid, and a short, stale or
// hostile file is refused whole with a message.
#include "NavFixtureMaps.h"
#include "ai/KRNavData.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

std::uint32_t sectionsOf(const std::string& bytes)
{
    std::uint32_t sections = 0;
    std::memcpy(&sections, bytes.data() + 12, 4);
    return sections;
}

// A random map's grid as generated (sections 0x0F), after the full bake (0x7F), or with hub
// routing in place of the full tables (0xDF).
enum class Bake { Generated, FullTables, HubTables };

KRNavData bakedGrid(Bake bake)
{
    KRNavData grid = krtest::navPipelineGrid(krtest::randomNavRows(11, 40));
    testing::internal::CaptureStdout();
    if (bake == Bake::FullTables) {
        grid.runComprehensivePhases();
    } else if (bake == Bake::HubTables) {
        grid.computeZigzagClearanceField();
        grid.computeVisibilityGraph();
        grid.identifyHubNodes();
        grid.computeHubAllPairsShortestPath();
        grid.assignNearestHubs();
        grid.computeRegionTransitiveClosure();
    }
    testing::internal::GetCapturedStdout();
    return grid;
}

struct LoadResult {
    bool loaded;
    std::string log;
    KRNavData grid;
};

LoadResult loadCaptured(const std::filesystem::path& path)
{
    LoadResult result;
    testing::internal::CaptureStdout();
    result.loaded = result.grid.load(path.string());
    result.log = testing::internal::GetCapturedStdout();
    return result;
}

std::string savedBytes(const KRNavData& grid, const krtest::TempDirectory& folder)
{
    const auto path = folder / "saved.navdata";
    testing::internal::CaptureStdout();
    EXPECT_TRUE(grid.save(path.string()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[NavData] Saved to " + path.string() + "\n");
    return krtest::readFile(path);
}

std::string flagsOnlyFile(int side)
{
    std::string bytes(KRNavData::MAGIC.begin(), KRNavData::MAGIC.end());
    const auto put16 = [&bytes](std::uint16_t value) { bytes.append(reinterpret_cast<const char*>(&value), 2); };
    put16(static_cast<std::uint16_t>(side));
    put16(static_cast<std::uint16_t>(side));
    bytes.append(4, '\0');
    for (int cell = 0; cell < side * side; ++cell) {
        bytes.push_back(static_cast<char>(cell % 7 == 0 ? KRNavData::Water : KRNavData::Walkable));
    }
    return bytes;
}

TEST(NavDataFile, SaveThenLoadGivesAnEqualGridForEachSectionSet)
{
    krtest::TempDirectory folder;
    krtest::writeFile(folder / "flags.navdata", flagsOnlyFile(256));
    const LoadResult flagsOnly = loadCaptured(folder / "flags.navdata");
    ASSERT_TRUE(flagsOnly.loaded) << flagsOnly.log;
    EXPECT_EQ(flagsOnly.log, "[NavData] Loaded 256x256 from " + (folder / "flags.navdata").string() + "\n");
    EXPECT_EQ(flagsOnly.grid.getFlags(7, 0), KRNavData::Water);
    EXPECT_EQ(flagsOnly.grid.getRegionCount(), 0);
    EXPECT_EQ(flagsOnly.grid.findChannelPath(1, 2, 1), KRNavData::Path{});
    EXPECT_EQ(flagsOnly.grid.getMaxZigzagAmplitude(3, 3), 0.5f);
    const std::string flagsSaved = savedBytes(flagsOnly.grid, folder);
    EXPECT_EQ(flagsSaved.size(), 65552u);
    EXPECT_EQ(flagsSaved, flagsOnlyFile(256));

    const std::pair<Bake, std::uint32_t> bakes[] = {
        {Bake::Generated, 0x0F}, {Bake::FullTables, 0x7F}, {Bake::HubTables, 0xDF}};
    for (const auto& [bake, sections] : bakes) {
        SCOPED_TRACE(sections);
        const KRNavData grid = bakedGrid(bake);
        ASSERT_GT(grid.getChannelNodeCount(), 0u);
        const std::string bytes = savedBytes(grid, folder);
        EXPECT_EQ(sectionsOf(bytes), sections);
        const LoadResult loaded = loadCaptured(folder / "saved.navdata");
        ASSERT_TRUE(loaded.loaded) << loaded.log;
        EXPECT_TRUE(loaded.grid == grid);
        EXPECT_EQ(loaded.grid.isComprehensive(), sections > 0x0F);
        if (bake == Bake::HubTables) {
            EXPECT_THAT(loaded.log, HasSubstr(" (comprehensive) [hub routing: " +
                                              std::to_string(grid.getHubCount()) + " hubs] from "));
        }
    }
}

// Where the fields a hostile case changes sit in a file of the grid (layout of the format).
struct FieldOffsets {
    std::size_t regionCount = 0, firstRegionId = 0, nodeCount = 0, edgeCount = 0, firstEdgeNodeB = 0;
    std::size_t firstNearestNode = 0, pairCount = 0, firstNextHop = 0, hubCount = 0, firstHubNode = 0;
    std::size_t firstHubNext = 0, firstNearestHub = 0;
    std::vector<std::size_t> sectionEnds;
};

FieldOffsets offsetsOf(const KRNavData& grid)
{
    const std::size_t cells = static_cast<std::size_t>(grid.getWidth()) * grid.getHeight();
    const std::size_t regions = static_cast<std::size_t>(grid.getRegionCount());
    const std::size_t matrix = (regions * regions + 7) / 8;
    const std::size_t nodes = grid.getChannelNodeCount(), edges = grid.getChannelEdgeCount();
    const std::size_t pairs = static_cast<std::size_t>(grid.getAllPairsCount());
    const std::size_t hubs = static_cast<std::size_t>(grid.getHubCount());
    const std::uint32_t sections = grid.sectionsPresent();
    FieldOffsets at;
    std::size_t offset = 16 + cells;
    at.sectionEnds.push_back(offset);
    const auto section = [&](std::uint32_t bit, std::size_t size) {
        if (sections & bit) {
            offset += size;
            at.sectionEnds.push_back(offset);
        }
    };
    at.regionCount = offset;
    at.firstRegionId = offset + 4;
    section(0x01, 4 + 2 * cells + matrix);
    section(0x02, 2 * cells);
    at.nodeCount = offset;
    at.edgeCount = offset + 4;
    at.firstEdgeNodeB = offset + 8 + 5 * nodes + 2;
    at.firstNearestNode = offset + 8 + 5 * nodes + 7 * edges;
    section(0x04, 8 + 5 * nodes + 7 * edges + 2 * cells);
    section(0x08, cells);
    section(0x10, cells);
    at.pairCount = offset;
    at.firstNextHop = offset + 4;
    section(0x20, 4 + 4 * pairs * pairs);
    section(0x40, 4 + matrix);
    at.hubCount = offset;
    at.firstHubNode = offset + 8;
    at.firstHubNext = offset + 8 + 2 * hubs;
    at.firstNearestHub = offset + 8 + 2 * hubs + 4 * hubs * hubs;
    section(0x80, 8 + 2 * hubs + 4 * hubs * hubs + 2 * nodes);
    return at;
}

void put32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

void put16(std::string& bytes, std::size_t at, std::uint16_t value)
{
    std::memcpy(bytes.data() + at, &value, 2);
}

TEST(NavDataFile, HostileFilesAreRefusedWhole)
{
    krtest::TempDirectory folder;
    const KRNavData full = bakedGrid(Bake::FullTables);
    const KRNavData hubs = bakedGrid(Bake::HubTables);
    const std::string fullBytes = savedBytes(full, folder);
    const std::string hubBytes = savedBytes(hubs, folder);
    const FieldOffsets fullAt = offsetsOf(full), hubAt = offsetsOf(hubs);
    ASSERT_EQ(fullAt.sectionEnds.back(), fullBytes.size());
    ASSERT_EQ(hubAt.sectionEnds.back(), hubBytes.size());
    const auto regions = static_cast<std::uint32_t>(full.getRegionCount());
    const auto nodes = static_cast<std::uint32_t>(full.getChannelNodeCount());
    const auto pairs = static_cast<std::uint32_t>(full.getAllPairsCount());
    const auto hubCount = static_cast<std::uint16_t>(hubs.getHubCount());

    struct HostileCase {
        std::string what;
        std::string bytes;
        const char* message;
    };
    std::vector<HostileCase> cases;
    const auto changed = [&](const std::string& what, const std::string& base, auto edit, const char* message) {
        std::string bytes = base;
        edit(bytes);
        cases.push_back({what, std::move(bytes), message});
    };
    changed("eighth magic byte", fullBytes, [](std::string& b) { b[7] = '1'; }, "[NavData] Invalid magic in: ");
    changed("empty file", fullBytes, [](std::string& b) { b.clear(); }, "[NavData] Invalid magic in: ");
    for (const auto& [base, at] : {std::pair{&fullBytes, &fullAt}, std::pair{&hubBytes, &hubAt}}) {
        std::size_t start = 12;
        for (const std::size_t end : at->sectionEnds) {
            for (const std::size_t cut : {start + 1, (start + end) / 2, end - 1}) {
                changed("cut at " + std::to_string(cut) + " of " + std::to_string(base->size()), *base,
                        [cut](std::string& b) { b.resize(cut); }, "cut short or out of bounds");
            }
            start = end;
        }
    }
    const char* bounds = "cut short or out of bounds";
    changed("huge region count", fullBytes, [&](std::string& b) { put32(b, fullAt.regionCount, 0xFFFFFFFFu); }, bounds);
    changed("region count past the matrix bound", fullBytes, [&](std::string& b) { put32(b, fullAt.regionCount, 8193); }, bounds);
    changed("huge node count", fullBytes, [&](std::string& b) { put32(b, fullAt.nodeCount, 0xFFFFFFFFu); }, bounds);
    changed("huge edge count", fullBytes, [&](std::string& b) { put32(b, fullAt.edgeCount, 0x7FFFFFFFu); }, bounds);
    changed("huge pair count", fullBytes, [&](std::string& b) { put32(b, fullAt.pairCount, 0xFFFFFFFFu); }, bounds);
    changed("huge hub count", hubBytes, [&](std::string& b) { put32(b, hubAt.hubCount, 0xFFFFFFFFu); }, bounds);
    changed("region id past the count", fullBytes,
            [&](std::string& b) { put16(b, fullAt.firstRegionId, static_cast<std::uint16_t>(regions + 1)); }, bounds);
    changed("nearest node past the count", fullBytes,
            [&](std::string& b) { put16(b, fullAt.firstNearestNode, static_cast<std::uint16_t>(nodes + 1)); }, bounds);
    changed("next hop past the count", fullBytes,
            [&](std::string& b) { put16(b, fullAt.firstNextHop, static_cast<std::uint16_t>(pairs + 1)); }, bounds);
    changed("hub node past the node count", hubBytes,
            [&](std::string& b) { put16(b, hubAt.firstHubNode, static_cast<std::uint16_t>(nodes + 1)); }, bounds);
    changed("hub node 0", hubBytes, [&](std::string& b) { put16(b, hubAt.firstHubNode, 0); }, bounds);
    changed("next hub past the hub count", hubBytes,
            [&](std::string& b) { put16(b, hubAt.firstHubNext, static_cast<std::uint16_t>(hubCount + 1)); }, bounds);
    changed("nearest hub past the hub count", hubBytes,
            [&](std::string& b) { put16(b, hubAt.firstNearestHub, static_cast<std::uint16_t>(hubCount + 1)); }, bounds);

    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.what);
        krtest::writeFile(folder / "hostile.navdata", c.bytes);
        const LoadResult result = loadCaptured(folder / "hostile.navdata");
        EXPECT_FALSE(result.loaded);
        EXPECT_THAT(result.log, HasSubstr(c.message));
        EXPECT_EQ(result.grid.getWidth(), 0) << "nothing of the file is kept";
    }
}

TEST(NavDataFile, AnEdgeEndPastTheNodesStaysUnlistedAndUnfollowed)
{
    krtest::TempDirectory folder;
    const KRNavData grid = bakedGrid(Bake::Generated);
    std::string bytes = savedBytes(grid, folder);
    const KRNavData::ChannelEdge first = *grid.getChannelEdge(0);
    put16(bytes, offsetsOf(grid).firstEdgeNodeB, static_cast<std::uint16_t>(grid.getChannelNodeCount() + 3));
    krtest::writeFile(folder / "edge.navdata", bytes);
    const LoadResult result = loadCaptured(folder / "edge.navdata");
    ASSERT_TRUE(result.loaded) << result.log;
    const auto& listed = result.grid.getChannelNode(first.nodeA)->edges;
    EXPECT_NE(std::find(listed.begin(), listed.end(), 0), listed.end()) << "the valid end keeps it";
    const auto& other = result.grid.getChannelNode(first.nodeB)->edges;
    EXPECT_EQ(std::find(other.begin(), other.end(), 0), other.end()) << "the old far end lost it";
    for (std::uint16_t goal = 1; goal <= result.grid.getChannelNodeCount(); ++goal) {
        for (const std::uint16_t step : result.grid.findChannelPath(first.nodeA, goal, 1)) {
            EXPECT_LE(step, result.grid.getChannelNodeCount());
        }
    }
}

TEST(NavDataFile, MissingFilesAndFolders)
{
    krtest::TempDirectory folder;
    const LoadResult missing = loadCaptured(folder / "none.navdata");
    EXPECT_FALSE(missing.loaded);
    EXPECT_EQ(missing.log, "[NavData] Failed to open: " + (folder / "none.navdata").string() + "\n");
    const std::string path = (folder / "no" / "such" / "folder.navdata").string();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(KRNavData().save(path));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[NavData] Failed to create: " + path + "\n");
}

} // namespace
