// Which locomotion a playable creature gets from its tuning, and whose stamina is metered.
#include "player/KRLocomotionFactory.h"

#include "ai/KRFlightLocomotion.h"
#include "ai/KRSwimLocomotion.h"
#include "player/DinoAvatarTuning.h"

#include <gtest/gtest.h>

namespace {

using locomotion::Kind;
using locomotion::KRLocomotionFactory;
using nlohmann::json;

TEST(KRLocomotionFactory, FlyersFlyWadersWalkAndWaterCreaturesSwim)
{
    struct Case {
        const char* args;
        Kind kind;   // Ground: no locomotion
        const char* what;
    };
    const Case cases[] = {
        {R"({"behaviorType": "FLYING_AMBIENT", "behavior": {}})", Kind::Flight, "a flyer"},
        {R"({"behaviorType": "FLYING_AMBIENT", "behavior": {"wades": true, "waterMinDepth": 3}})", Kind::Flight,
         "a flyer even when it wades and needs water"},
        {R"({"behaviorType": "WATER_AMBIENT", "behavior": {}})", Kind::Swim, "a water creature"},
        {R"({"behaviorType": "WATER_AMBIENT", "behavior": {"wades": true}})", Kind::Ground, "a wading water creature"},
        {R"({"behaviorType": "PURE_HERBIVORE", "behavior": {"waterMinDepth": 2}})", Kind::Swim, "one that needs water"},
        {R"({"behaviorType": "PURE_HERBIVORE", "behavior": {}})", Kind::Ground, "a walker"},
    };
    for (const Case& c : cases) {
        const DinoAvatarTuning tuning = DinoAvatarTuning::fromSpawnArgs(json::parse(c.args), 1u);
        const auto made = KRLocomotionFactory::forTuning(tuning);
        if (c.kind == Kind::Ground) {
            EXPECT_EQ(made, nullptr) << c.what;
            continue;
        }
        ASSERT_NE(made, nullptr) << c.what;
        EXPECT_EQ(made->kind(), c.kind) << c.what;
        EXPECT_EQ(made->spendsStamina(), c.kind == Kind::Swim) << c.what;
    }
}

TEST(KRLocomotionFactory, AFlyerFallsBackToItsWalkClip)
{
    const json args = json::parse(R"({"behaviorType": "FLYING_AMBIENT", "animations": {"WALK": "hop"}})");
    const auto made = KRLocomotionFactory::forTuning(DinoAvatarTuning::fromSpawnArgs(args, 1u));
    const auto* flight = dynamic_cast<const locomotion::KRFlightLocomotion*>(made.get());
    ASSERT_NE(flight, nullptr);
    EXPECT_EQ(flight->fallbackClip(), "hop");
}

TEST(KRLocomotionFactory, OnlyWalkersMeterStaminaAndEveryCreatureIsPlayable)
{
    EXPECT_TRUE(KRLocomotionFactory::metersStamina(Kind::Ground));
    EXPECT_FALSE(KRLocomotionFactory::metersStamina(Kind::Flight));
    EXPECT_FALSE(KRLocomotionFactory::metersStamina(Kind::Swim));
    EXPECT_TRUE(KRLocomotionFactory::isPlayable(""));
    EXPECT_TRUE(KRLocomotionFactory::isPlayable("pteranodon"));
}

} // namespace
