#include "player/KRDinoPlayerAvatar.h"
#include "player/KRLocalPlayerController.h"

#include <gtest/gtest.h>

TEST(KRLocalPlayerController, TheCrouchStartsWhenHeGoesDownAndEndsWhenHeStands)
{
    KRLocalPlayerController hunter;
    KRBasePlayerController& seen = hunter;
    EXPECT_EQ(seen.getCrouchStartTime(), -1.0);
    hunter.beginCrouch(12.5);
    EXPECT_EQ(seen.getCrouchStartTime(), 12.5) << "going down counts";
    hunter.stance = KRLocalPlayerController::Crouched;
    hunter.beginCrouch(14.0);
    EXPECT_EQ(seen.getCrouchStartTime(), 12.5) << "a held crouch keeps its start";
    hunter.beginStand(15.0);
    EXPECT_EQ(seen.getCrouchStartTime(), -1.0);

    KRLocalPlayerController swimmer;
    swimmer.underwater = true;
    swimmer.beginCrouch(1.0);
    EXPECT_EQ(swimmer.getCrouchStartTime(), -1.0);
}

TEST(KRLocalPlayerController, DamageTakesHealthUntilHeDies)
{
    KRLocalPlayerController hunter;
    KRBasePlayerController& seen = hunter;
    seen.applyDamage(15.0f, 1.0, "bitten");
    EXPECT_FLOAT_EQ(hunter.health, 85.0f);
    EXPECT_TRUE(seen.isAlive(1.0));
    seen.applyDamage(0.0f, 1.5, "crushed");
    EXPECT_EQ(hunter.lastDamageCause, "bitten") << "no damage, no blow";
    seen.applyDamage(90.0f, 2.0, "crushed");
    EXPECT_FLOAT_EQ(hunter.health, 0.0f);
    EXPECT_FALSE(seen.isAlive(2.0));
    EXPECT_EQ(hunter.lastDamageCause, "crushed");

    KRDinoPlayerAvatar avatar;
    EXPECT_FALSE(seen.playsCreature());
    hunter.possessed = &avatar;
    EXPECT_TRUE(seen.playsCreature());
}
