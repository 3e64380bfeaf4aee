// The records of other subsystems that the configuration reads: map segments and object
// overrides of a sidecar, the server declaration, and a weapon's spray block.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "network/core/KRServerDeclaration.h"
#include "mods/core/KRObjectOverride.h"
#include "world/core/KRMapSegment.h"
#include "world/core/KRSprayConfig.h"

using nlohmann::json;

namespace {

const json kTriangle = {{0, 0, 0}, {16, 0, 0}, {16, 0, 16}};

TEST(MapSegments, EachProblemDropsTheSmallestUnitWithOneLine)
{
    struct Case {
        json value;
        std::size_t segments;
        std::size_t faces;      // of the first segment
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {nullptr, 0, 0, {}},
        {json::object(), 0, 0, {"segments: expected an array"}},
        {{{{"vertices", {{0, 0, 0}, {1, 2.5, 3}}}}, {{"vertices", kTriangle}}}, 1, 0,
         {"segments[0]: a vertex is not three whole numbers, skipped"}},
        {{5}, 0, 0, {"segments[0]: not an object, skipped"}},
        {{{{"vertices", kTriangle}, {"faces", {{{"loop", {0, 1}}}, {{"loop", {0, 1, 3}}}, {{"loop", {-1, 0, 1}}}, 7}}}}, 1, 0,
         {"segments[0].faces[0]: names a vertex that does not exist, dropped",
          "segments[0].faces[1]: names a vertex that does not exist, dropped",
          "segments[0].faces[2]: names a vertex that does not exist, dropped", "segments[0].faces[3]: no loop, dropped"}},
        {{{{"vertices", kTriangle}, {"faces", {{{"loop", {0, 1, 2}}, {"flags", {"solid", 7}}, {"projection", "Top"}}}}}}, 1, 1,
         {"segments[0].faces[0]: unknown projection \"Top\", using auto", "segments[0].faces[0]: unknown flag \"\", ignored"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const std::vector<KRMapSegment::Segment> segments = KRMapSegment::fromJson(c.value, &problems);
        EXPECT_EQ(segments.size(), c.segments) << c.value.dump();
        if (!segments.empty()) {
            EXPECT_EQ(segments[0].faces.size(), c.faces) << c.value.dump();
        }
        EXPECT_EQ(problems, c.problems) << c.value.dump();
    }
}

TEST(MapSegments, FaceValuesAreHeldAndWrittenBackToTheSameSegments)
{
    const json value = {{{"name", "deck"}, {"vertices", kTriangle},
                         {"faces", {{{"loop", {0, 1, 2}}, {"texture", 70000}, {"rotation", 6}, {"flags", json::array()}},
                                    {{"loop", {2, 1, 0}}, {"texture", -4}, {"rotation", -1}, {"altDiagonal", true}},
                                    {{"loop", {0, 1, 2}}}}}}};
    const std::vector<KRMapSegment::Segment> segments = KRMapSegment::fromJson(value, nullptr);
    ASSERT_EQ(segments.size(), 1u);
    const auto& faces = segments[0].faces;
    EXPECT_EQ(faces[0].texture, 65535);
    EXPECT_EQ(faces[0].rotation, 2);
    EXPECT_EQ(faces[0].flags, 0);
    EXPECT_EQ(faces[1].texture, 0);
    EXPECT_EQ(faces[1].rotation, 3);
    const json written = KRMapSegment::toJson(segments);
    EXPECT_EQ(written[0]["faces"][2], json({{"loop", {0, 1, 2}}, {"texture", 0}})) << "defaults are left out";
    EXPECT_EQ(KRMapSegment::fromJson(written, nullptr), segments);
}

TEST(ObjectOverrides, AnIntegerIndexIsRequiredAndTheDescriptionNamesWhatIsSet)
{
    KRObjectOverride override;
    std::int32_t index = -1;
    for (const json& refused : {json({{"hidden", true}}), json({{"index", "12"}}), json({{"index", 12.0}})})
        EXPECT_FALSE(KRObjectOverride::parse(refused, override, index)) << refused.dump();
    EXPECT_EQ(index, -1);
    ASSERT_TRUE(KRObjectOverride::parse({{"index", 5}, {"maxRenderDistance", 12.5}, {"sway", false}, {"rig", 1}, {"model", "tree.3df"}},
                                        override, index));
    EXPECT_EQ(index, 5);
    EXPECT_EQ(override.rig, -1) << "a number is not a boolean";
    EXPECT_EQ(override.describe(), " maxDist=12.500000 tiles sway=off model=tree.3df scale=160.000000");

    KRObjectOverride hidden;
    hidden.hidden = true;
    KRObjectOverride later;
    later.modelScale = 80.0f;
    later.maxRenderDistance = 0.0f;
    override.merge(hidden);
    override.merge(later);
    EXPECT_TRUE(override.hidden);
    EXPECT_EQ(override.modelScale, 160.0f) << "a scale is never taken without its model";
    EXPECT_EQ(override.maxRenderDistance, 0.0f);
}

TEST(ServerDeclaration, ProblemsComeInKeyOrderAndLeaveDefaults)
{
    struct Case {
        json block;
        std::vector<std::string> problems;
    };
    const Case cases[] = {
        {json::array(), {"server: expected an object"}},
        {json::object(), {"server.map: required (\"<modId>:<MAPSTEM>\", e.g. \"duv.eduder:AREA1\")"}},
        {{{"map", "m:A"}, {"populations", {{"b", {{"initial", 5}, {"maxActive", 3}}}, {"a", {{"initial", 1}}}}}},
         {"server.populations.a: expected {\"initial\": n, \"maxActive\": m}",
          "server.populations.b: initial must be 0 or more and maxActive at least 1 and not below initial"}},
        {{{"map", "m:A"}, {"weather", {{"hail", 5}}}},
         {"server.weather.hail: expected \"none\", \"rain\" or \"snow\" with a weight of 0 or more", "server.weather: the odds add up to nothing"}},
        {{{"map", "m:A"}, {"equipmentOff", {"radar"}}, {"density", 8193}},
         {"server.equipmentOff: \"radar\" is not in server.equipment, so nobody carries it to switch on",
          "server.density: expected \"low\", \"normal\", \"high\" or \"extreme\", or a number from 1 to 8192"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        const KRServerDeclaration declaration = KRServerDeclaration::parse(c.block, problems);
        EXPECT_EQ(problems, c.problems) << c.block.dump();
        EXPECT_EQ(declaration.name, "Server");
        EXPECT_EQ(declaration.density, 0);
    }
    std::vector<std::string> problems;
    const KRServerDeclaration declared = KRServerDeclaration::parse({{"map", "m:A"}, {"huntables", json::array()}, {"mapRotationMinutes", 1e30}}, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_TRUE(declared.huntables.has_value());
    EXPECT_EQ(declared.mapRotationMinutes, INT32_MAX);
}

TEST(SprayBlock, CountsAndRangesAreHeldBeforeTheyAreStored)
{
    KRSprayConfig spray;
    KRSprayConfig::parse({{"spray", {{"meander", 45}, {"core", {{"count", 500}, {"speed", {0.8, 0.3}}, {"size", {0.001, 500}}}},
                                     {"mist", {{"count", 0}, {"art", {{"grid", {0, 64}}, {"frames", 1e30}}}}},
                                     {"fire", {{"glow", {{"lights", 7}}}, {"scorch", false}}}}}},
                         spray);
    EXPECT_TRUE(spray.enabled);
    EXPECT_EQ(spray.meander, 30.0f);
    EXPECT_EQ(spray.core.count, 128);
    EXPECT_EQ(spray.core.speed, glm::vec2(0.8f, 0.8f));
    EXPECT_EQ(spray.core.size, glm::vec2(0.02f, 128.0f));
    EXPECT_EQ(spray.mist.count, 1);
    EXPECT_EQ(spray.mist.art.columns, 1);
    EXPECT_EQ(spray.mist.art.rows, 32);
    EXPECT_EQ(spray.mist.art.frames, 32);
    EXPECT_EQ(spray.fire.glow.lights, 3);
    EXPECT_EQ(spray.fire.scorchSeconds, 0.0f);
    EXPECT_THROW(KRSprayConfig::parse({{"spray", {{"reach", "far"}}}}, spray), json::type_error);
}

} // namespace
