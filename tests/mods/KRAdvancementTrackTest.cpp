#include "mods/core/KRAdvancementTrack.h"

#include "resources/GameTree.h"

using json = nlohmann::json;
using krtest::capturedLog;

namespace {

TEST(KRAdvancementTrackTest, SortsLevelsAndFindsTheRankOfAScore) {
    KRAdvancementTrack track;
    const std::string log = capturedLog([&] {
        track = KRAdvancementTrack::parse(json::parse(R"({"groups": ["survival", 1], "levels": [
            {"name": "Elite", "score": 500}, {"name": "Hunter", "score": 0}, {"id": "mid", "score": 100.7},
            {"id": "mid2", "score": 100}, {"score": 5}, "x"]})"), "swamp_pack");
    });
    EXPECT_EQ(log, "[Advancement] swamp_pack: 4 rank(s), starting score 0 \xe2\x80\x94 Hunter(0) MID(100) MID2(100) Elite(500)\n");
    EXPECT_EQ(track.groups, std::vector<std::string>{"survival"});
    const std::pair<std::int32_t, std::int32_t> scores[] = {{-5, 0}, {99, 0}, {100, 2}, {10000, 3}};
    for (const auto& [score, index] : scores)
        EXPECT_EQ(track.indexForScore(score), index) << score;
    EXPECT_EQ(track.levelForScore(99)->id, "HUNTER");
    EXPECT_EQ(KRAdvancementTrack().indexForScore(5), -1);
}

TEST(KRAdvancementTrackTest, GatesAndModes) {
    KRAdvancementTrack track;
    capturedLog([&] {
        track = KRAdvancementTrack::parse(json::parse(R"({"groups": ["survival"], "startingScore": 20,
            "levels": [{"name": "Hunter", "score": 50}, {"id": "elite", "score": 100}]})"), "swamp_pack");
    });
    EXPECT_EQ(track.startingScore, 20);
    EXPECT_EQ(track.levels[1].name, "ELITE");
    for (const char* reference : {"hunter", "HUNTER", "swamp_pack.hunter", "SWAMP_PACK.hunter", "survival.hunter"})
        EXPECT_EQ(track.resolveGate(reference)->id, "HUNTER") << reference;
    for (const char* reference : {"other_pack.hunter", "hunter.", ""})
        EXPECT_FALSE(track.resolveGate(reference)) << reference;
    EXPECT_FALSE(track.isUnlocked("elite", 99));
    EXPECT_TRUE(track.isUnlocked("elite", 100));
    EXPECT_TRUE(track.isUnlocked("other.elite", 0));
    EXPECT_TRUE(track.servesMode("swamp_pack"));
    EXPECT_TRUE(track.servesMode("/home/u/mods/swamp_pack"));
    EXPECT_TRUE(track.servesMode("survival"));
    EXPECT_FALSE(track.servesMode("Survival"));

    EXPECT_EQ(capturedLog([&] { track = KRAdvancementTrack::parse(json::object(), "m"); }),
              "[Advancement] m: \"advancements\" has no \"levels\" array, ignoring\n");
    EXPECT_TRUE(track.levels.empty());
}

} // namespace
