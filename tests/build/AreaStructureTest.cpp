#include "AreaDeclarations.h"
#include "IncludeAudit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const fs::path kSourceRoot = KR_SOURCE_ROOT;
const fs::path kFixtures = kSourceRoot / "tests/build/fixtures";

AreaDeclarations declarationsOf(const fs::path& file)
{
    std::string error;
    auto declarations = AreaDeclarations::read(file, error);
    if (!declarations) {
        ADD_FAILURE() << error;
        return {};
    }
    return *declarations;
}

std::string describe(const std::vector<IncludeAudit::Finding>& findings)
{
    std::string text;
    for (const auto& finding : findings)
        text += finding.file + ":" + std::to_string(finding.line) + ": " + finding.message + "\n";
    return text;
}

// The text of the README between its two area markers.
std::string readmeAreaBlock()
{
    std::ifstream in(kSourceRoot / "README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const std::string begin = "<!-- areas: begin -->\n", end = "<!-- areas: end -->";
    const auto from = readme.find(begin), to = readme.find(end);
    if (from == std::string::npos || to == std::string::npos || to < from)
        return "(the README has no area markers)";
    return readme.substr(from + begin.size(), to - from - begin.size());
}

TEST(AreaStructure, EveryIncludeOfTheTreeIsOfADeclaredArea)
{
    const auto areas = declarationsOf(KR_AREAS_FILE);
    const auto findings = IncludeAudit::run(kSourceRoot / "src", areas);
    EXPECT_THAT(findings, IsEmpty()) << describe(findings);
}

TEST(AreaStructure, TheDeclaredAreasFormNoUndeclaredCycle)
{
    EXPECT_THAT(declarationsOf(KR_AREAS_FILE).undeclaredCycles(), IsEmpty());
}

TEST(AreaStructure, TheReadmeDrawsTheDeclaredLayers)
{
    const std::string expected = declarationsOf(KR_AREAS_FILE).picture();
    EXPECT_EQ(readmeAreaBlock(), expected) << "Put this between the README's area markers:\n" << expected;
}

TEST(AreaStructure, UndeclaredIncludesAreFoundWithFileAndLine)
{
    const auto areas = declarationsOf(kFixtures / "tree/areas.txt");
    const auto findings = IncludeAudit::run(kFixtures / "tree/src", areas);
    ASSERT_EQ(findings.size(), 2u) << describe(findings);
    EXPECT_EQ(findings[0].file, "low/Base.h");
    EXPECT_EQ(findings[0].line, 3);
    EXPECT_EQ(findings[0].message, "includes \"high/core/Record.h\": area low does not declare it uses high/core");
    EXPECT_EQ(findings[1].file, "side/Other.cpp");
    EXPECT_EQ(findings[1].line, 3);
    EXPECT_EQ(findings[1].message, "includes \"high/Top.h\": area side does not declare it uses high");
}

TEST(AreaStructure, CyclesAreFoundUnlessTheyAreAnAllowedTie)
{
    const auto areas = declarationsOf(kFixtures / "cycle.txt");
    EXPECT_THAT(areas.undeclaredCycles(), ElementsAre(ElementsAre("a", "c", "b", "a")));
}

TEST(AreaStructure, FilesBelongToTheDeepestAreaFolder)
{
    const auto areas = declarationsOf(kFixtures / "tree/areas.txt");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"high/Top.h", "high"},      {"high/core/Record.h", "high/core"}, {"high/core/deep/X.h", "high/core"},
        {"low/Base.h", "low"},       {"lower/Base.h", ""},                {"main.cpp", ""},
        {"highcore/X.h", ""},
    };
    for (const auto& [path, area] : cases)
        EXPECT_EQ(areas.areaOf(path), area) << path;
}

TEST(AreaStructure, LayersPutEveryAreaAboveWhatItUses)
{
    const auto areas = declarationsOf(kFixtures / "tree/areas.txt");
    EXPECT_THAT(areas.layers(), ElementsAre(ElementsAre("low", "side"), ElementsAre("high/core"), ElementsAre("high")));
    const auto tied = declarationsOf(kFixtures / "cycle.txt");
    EXPECT_THAT(tied.layers().size(), 3u);
}

TEST(AreaStructure, MalformedDeclarationsAreRefusedWithTheirLine)
{
    std::string error;
    EXPECT_FALSE(AreaDeclarations::read(kFixtures / "missing.txt", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    const fs::path bad = fs::temp_directory_path() / "kr_bad_areas.txt";
    std::ofstream(bad) << "area a\nuses\nwhatever else\n";
    EXPECT_FALSE(AreaDeclarations::read(bad, error));
    EXPECT_NE(error.find(":3: not a declaration"), std::string::npos) << error;
    fs::remove(bad);
}

} // namespace
