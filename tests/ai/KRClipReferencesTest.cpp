#include "ai/KRClipReferences.h"

#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using nlohmann::json;

namespace {

// A triangle model with the clips WALK, RUN, EAT, SLEEP and DIE in file order.
std::shared_ptr<V2CarFile> fiveClipModel(const krtest::TempDirectory& folder)
{
    krtest::LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    const std::vector<std::vector<glm::vec3>> frames(2, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    for (const char* clip : {"WALK", "RUN", "EAT", "SLEEP", "DIE"}) writer.animation(clip, 10, frames);
    testing::internal::CaptureStdout();
    auto model = std::make_shared<V2CarFile>(writer.writeTo(folder / "FIVE.CAR").string());
    testing::internal::GetCapturedStdout();
    return model;
}

} // namespace

TEST(KRClipReferences, IndexReferencesBecomeClipNames)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto model = fiveClipModel(folder);
    json record = json::parse(R"({
        "name": "Rex",
        "animations": {"EAT": "urn:index:2", "WALK": "urn:index:9", "RUN": "urn:index:", "SLEEP": "urn:index:2a"},
        "idleAnims": ["urn:index:0", ["urn:index:4"], 3],
        "victimBody": {"deathAnimation": "urn:index:1"}})");
    testing::internal::CaptureStdout();
    KRClipReferences::resolve(record, *model, "Rex");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(record["animations"]["EAT"], "EAT");
    EXPECT_EQ(record["animations"]["WALK"], "");
    EXPECT_EQ(record["animations"]["RUN"], "urn:index:");
    EXPECT_EQ(record["animations"]["SLEEP"], "urn:index:2a");
    EXPECT_EQ(record["idleAnims"], json::parse(R"(["WALK", ["DIE"], 3])"));
    EXPECT_EQ(record["victimBody"]["deathAnimation"], "urn:index:1");
    EXPECT_EQ(log, "[Clips] Rex names urn:index:9, but its model has 5 clips\n");

    json unnamed = "urn:index:7";
    testing::internal::CaptureStdout();
    KRClipReferences::resolve(unnamed, *model, "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Clips] A model names urn:index:7, but its model has 5 clips\n");

    json deep = json::array();
    json* inner = &deep;
    for (int i = 0; i < 100000; ++i) inner = &inner->emplace_back(json::array());
    *inner = "urn:index:3";
    KRClipReferences::resolve(deep, *model, "Deep");
    inner = &deep;
    for (int i = 0; i < 100000; ++i) inner = &(*inner)[0];
    EXPECT_EQ(*inner, "SLEEP");
}
