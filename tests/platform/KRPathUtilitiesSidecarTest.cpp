#include "platform/KRPathUtilities.h"

#include "support/TempDirectory.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using Sidecars = KRPathUtilities::SidecarOverrides;

void PrintTo(const Sidecars& s, std::ostream* out)
{
    *out << KRPathUtilities::sidecarPathsToJson(s).dump();
}

namespace {

fs::path inBase(const std::string& configured) { return fs::path("/base") / configured; }

} // namespace

TEST(KRPathUtilitiesSidecars, FindsCompanionFilesBesideTheModelUnlessNamed)
{
    krtest::TempDirectory folder;
    for (const char* name : {"RAPTOR_hd.png", "RAPTOR_hd.dds", "RAPTOR_normal.tga", "RAPTOR_height.png",
                             "RAPTOR_response.json", "RAPTOR_material.bmp", "OTHER_response.png"}) {
        krtest::writeFile(folder / name, "");
    }
    const fs::path model = folder / "RAPTOR.CAR";

    Sidecars expected;
    expected.hd = (folder / "RAPTOR_hd.dds").string();
    expected.normal = (folder / "RAPTOR_normal.tga").string();
    expected.height = (folder / "RAPTOR_height.png").string();
    expected.responseConfig = (folder / "RAPTOR_response.json").string();
    EXPECT_EQ(KRPathUtilities::resolveSidecarPaths(model, {}), expected);

    Sidecars named;
    named.hd = "/missing/hd.png";
    named.response = "custom_response.png";
    expected.hd = named.hd;
    expected.response = named.response;
    EXPECT_EQ(KRPathUtilities::resolveSidecarPaths(model, named), expected);
}

TEST(KRPathUtilitiesSidecars, ReadsNamedPathsThroughTheResolver)
{
    const auto entry = nlohmann::json::parse(R"({"hdMaterials": {"hd": "models/hd.png", "normal": "",
                                                  "responseConfig": "r.json", "unknown": 5}})");
    Sidecars expected;
    expected.hd = "/base/models/hd.png";
    expected.responseConfig = "/base/r.json";
    EXPECT_EQ(KRPathUtilities::parseSidecarOverridesJson(entry, inBase), expected);

    for (const char* other : {R"({"hdMaterials": ["hd.png"]})", R"({"hdMaterials": "hd.png"})", R"({})", R"([1])"}) {
        EXPECT_EQ(KRPathUtilities::parseSidecarOverridesJson(nlohmann::json::parse(other), inBase), Sidecars{}) << other;
    }
    EXPECT_THROW(KRPathUtilities::parseSidecarOverridesJson(nlohmann::json::parse(R"({"hdMaterials": {"height": 3}})"),
                                                           inBase),
                 nlohmann::json::type_error);
}

TEST(KRPathUtilitiesSidecars, WritesAllSixKeys)
{
    EXPECT_EQ(KRPathUtilities::sidecarPathsToJson({}).dump(),
              R"({"hd":"","height":"","material":"","normal":"","response":"","responseConfig":""})");
    Sidecars paths{"a", "b", "c", "d", "e", "f"};
    EXPECT_EQ(KRPathUtilities::parseSidecarOverridesJson(
                  nlohmann::json{{"hdMaterials", KRPathUtilities::sidecarPathsToJson(paths)}},
                  [](const std::string& text) { return fs::path(text); }),
              paths);
}
