// The hunt's earnings on the way back to the menu: what is added to the profile and printed, the
// lock that discards them, and the record left empty in every case.
#include "main/KRHuntEarnings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

KRPlayerTrophy trophy(const std::string& name, std::int32_t score)
{
    KRPlayerTrophy t;
    t.creatureName = name;
    t.score = score;
    return t;
}

struct EarningsCase {
    const char* name;
    std::vector<KRPlayerTrophy> trophies;
    std::int32_t tranquiliser, bounty;
    std::string scoreMod;
    bool locked, withProfile;
    std::int32_t scoreAfter;   // of a profile starting at 100
    std::size_t trophiesAfter;
    std::string out;
};

TEST(HuntEarnings, PersistingAddsWhatIsPendingOrDiscardsItUnderTheLock)
{
    const std::vector<EarningsCase> cases = {
        {"nothing pending", {}, 0, 0, "", false, true, 100, 0, ""},
        {"a bounty of exactly 1 counts, a tranquiliser score of 0 does not", {}, 0, 1, "", false, true, 101, 0,
         "[Hunt] Session complete - persisting 0 trophies and 0 tranq score (mod: all)\n"
         "[Hunt]   Adding poacher bounty: +1\n"
         "[Hunt] Profile saved. Earned: 1, New total: 101\n"},
        {"trophies share the room of the score mod", {trophy("Raptor", 20), trophy("Stego", 5)}, 7, 0, "v2", false, true,
         132, 2,
         "[Hunt] Session complete - persisting 2 trophies and 7 tranq score (mod: v2)\n"
         "[Hunt]   Added trophy: Raptor (+20, room: v2)\n"
         "[Hunt]   Added trophy: Stego (+5, room: v2)\n"
         "[Hunt]   Adding tranq score: +7\n"
         "[Hunt] Profile saved. Earned: 32, New total: 132\n"},
        {"the lock discards a lone bounty", {}, 0, 1, "", true, true, 100, 0,
         "[Hunt] Score/trophy persistence BLOCKED - creators mode or debug flags used this run. Discarding 0 "
         "trophies, 0 tranq score and 1 poacher bounty\n"},
        {"without a profile nothing is saved", {trophy("Raptor", 20)}, 3, 2, "", false, false, 100, 0, ""},
    };
    for (const EarningsCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRPlayerProfile profile;
        profile.setScore(100);
        int saves = 0;
        KRHuntEarnings earnings{c.trophies, c.tranquiliser, c.bounty, c.scoreMod};
        CaptureStdout();
        earnings.persist(c.withProfile ? &profile : nullptr, c.locked, [&] { return ++saves > 0; });
        EXPECT_EQ(GetCapturedStdout(), c.out);
        EXPECT_EQ(profile.getScore(), c.scoreAfter);
        EXPECT_EQ(profile.trophies.size(), c.trophiesAfter);
        for (const KRPlayerTrophy& kept : profile.trophies)
            EXPECT_EQ(kept.room, KRPlayerProfile::trophyRoomKey(c.scoreMod));
        EXPECT_EQ(saves, c.out.find("Profile saved") != std::string::npos ? 1 : 0);
        EXPECT_FALSE(earnings.pending());
        EXPECT_EQ(earnings.tranquiliserScore, 0);
    }
}

TEST(HuntEarnings, AProfileThatCannotBeWrittenKeepsTheAdditionsInMemory)
{
    KRPlayerProfile profile;
    profile.setScore(10);
    KRHuntEarnings earnings{{trophy("Raptor", 20)}, 0, 0, ""};
    CaptureStdout();
    earnings.persist(&profile, false, [] { return false; });
    EXPECT_THAT(GetCapturedStdout(), ::testing::EndsWith("[Hunt] Failed to save profile!\n"));
    EXPECT_EQ(profile.getScore(), 30);
    EXPECT_EQ(profile.trophies.size(), 1u);
}

} // namespace
