#include "mods/core/KRObjectOverride.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using json = nlohmann::json;

namespace {

struct ReadCase {
    const char* element;
    bool accepted;
    std::int32_t index;
    const char* description;
};

TEST(KRObjectOverrideTest, ReadsTheAcceptedTypesAndDescribesWhatIsSet) {
    const ReadCase cases[] = {
        {R"({"index": 12, "hidden": true})", true, 12, " hidden"},
        {R"({"hidden": true})", false, -1, ""},
        {R"({"index": "12"})", false, -1, ""},
        {R"({"index": 12.0})", false, -1, ""},
        {R"([12])", false, -1, ""},
        {R"({"index": 3, "sway": 1, "hidden": "yes", "model": 7})", true, 3, ""},
        {R"({"index": 5, "maxRenderDistance": 12.5, "sway": false, "model": "tree.3df"})", true, 5,
         " maxDist=12.500000 tiles sway=off model=tree.3df scale=160.000000"},
        {R"({"index": 1, "rig": true, "yield": false, "modelScale": 80, "model": "a.3df"})", true, 1,
         " rig=on yield=off model=a.3df scale=80.000000"},
        {R"({"index": 2, "movementSounds": {}})", true, 2, " movementSounds=0 track(s) (silent)"},
        {R"({"index": 2, "movementSounds": {"tracks": ["a.wav", "b.wav"]}})", true, 2, " movementSounds=2 track(s)"},
        {R"({"index": 2, "movementSounds": "a.wav"})", true, 2, ""},
    };
    for (const ReadCase& c : cases) {
        KRObjectOverride override;
        std::int32_t index = -1;
        EXPECT_EQ(KRObjectOverride::parse(json::parse(c.element), override, index), c.accepted) << c.element;
        EXPECT_EQ(index, c.index) << c.element;
        EXPECT_EQ(override.describe(), c.description) << c.element;
        if (!c.accepted) {
            EXPECT_EQ(override, KRObjectOverride()) << c.element;
        }
    }
}

TEST(KRObjectOverrideTest, MergeLetsOnlyWhatTheLaterOneSetsWin) {
    KRObjectOverride earlier;
    earlier.hidden = true;
    earlier.maxRenderDistance = 20.0f;
    earlier.sway = 1;
    earlier.model = "old.3df";
    earlier.modelScale = 100.0f;
    KRFoliageSoundSet::parse(json{{"tracks", {"old.wav"}}}, earlier.movementSounds);

    KRObjectOverride onlyScale;
    onlyScale.modelScale = 80.0f;
    KRObjectOverride merged = earlier;
    merged.merge(onlyScale);
    EXPECT_EQ(merged, earlier) << "an unset later override changes nothing, not even the scale alone";

    KRObjectOverride later;
    later.maxRenderDistance = 0.0f;
    later.sway = 0;
    later.model = "new.3df";
    later.modelScale = 50.0f;
    KRFoliageSoundSet::parse(json::object(), later.movementSounds);
    merged.merge(later);
    EXPECT_TRUE(merged.hidden);
    EXPECT_EQ(merged.maxRenderDistance, 0.0f);
    EXPECT_EQ(merged.sway, 0);
    EXPECT_EQ(merged.rig, -1);
    EXPECT_EQ(merged.model, "new.3df");
    EXPECT_EQ(merged.modelScale, 50.0f);
    EXPECT_TRUE(merged.movementSounds.silent());
}

} // namespace
