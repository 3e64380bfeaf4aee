// The particle pool on a recording device: slots handed out and recycled, the particle step, blood
// landing and sparks bouncing on the ground, the wind, the puff sheets that gate the puff emitter,
// and the bursts of the emitters the tree strikes use.
#include "support/RecordingDevice.h"
#include "support/TempDirectory.h"

#include "world/KRParticleSystem.h"

#include <gtest/gtest.h>

#include <stb_image_write.h>

#include <cmath>
#include <filesystem>

namespace particle_system_test {

using krtest::RecordingDevice;

// A source that walks through [0, RAND_MAX] in fixed strides: every draw is known and varied.
KRParticleSystem::RandomSource steppingSource()
{
    return [value = 0]() mutable { return value = (value + 7919) % 1000003; };
}

TEST(KRParticleSystem, SlotsAreHandedOutFromTheCursorAndTheNearestEndIsRecycled)
{
    RecordingDevice device;
    KRParticleSystem particles(device, 4);
    EXPECT_EQ(particles.getActiveParticleCount(), 0u);
    EXPECT_FALSE(particles.hasAnythingToDraw());
    EXPECT_EQ(KRParticleSystem(device, 0).particles().size(), 1u) << "a pool always has a slot";

    const float lives[] = {0.5f, 0.2f, 0.9f, 0.2f};
    for (float life : lives) {
        const std::size_t slot = particles.findDeadParticle();
        particles.particle(slot).life = life;
    }
    EXPECT_EQ(particles.getActiveParticleCount(), 4u);
    EXPECT_EQ(particles.findDeadParticle(), 1u) << "least life, lowest index among ties";
    EXPECT_EQ(particles.cursor(), 1u);
    EXPECT_FALSE(particles.particles()[1].alive()) << "the slot is handed out fresh";
    EXPECT_EQ(particles.getActiveParticleCount(), 3u) << "a life of exactly 0 is dead";
    EXPECT_EQ(particles.findDeadParticle(), 1u) << "the dead slot at the cursor first";

    particles.clear();
    EXPECT_FALSE(particles.hasAnythingToDraw());
}

TEST(KRParticleSystem, AParticleStepMovesDragsShrinksToAFloorAndFades)
{
    KRParticle p;
    p.life = 1.0f;
    p.lifetime = 2.0f;
    p.velocity = {1.0f, 0.0f, 0.0f};
    p.sizeRate = -10.0f;
    p.opacity = 0.5f;
    p.update(0.5f);
    EXPECT_FLOAT_EQ(p.position.x, 0.5f) << "moved by the velocity before this step";
    EXPECT_FLOAT_EQ(p.velocity.y, -9.8f * 0.5f * 0.98f);
    EXPECT_FLOAT_EQ(p.size, 0.01f);
    EXPECT_FLOAT_EQ(p.life, 0.75f);
    EXPECT_FLOAT_EQ(p.color.a, 0.5f * 0.75f * 0.75f);
    p.update(5.0f);
    EXPECT_FALSE(p.alive());
    EXPECT_EQ(p.sizeRate, 0.0f);
    const glm::vec3 at = p.position;
    p.update(1.0f);
    EXPECT_EQ(p.position, at) << "a dead particle stays";
}

TEST(KRParticleSystem, BloodLandsWhereItMeetsTheGroundAndSparksBounce)
{
    RecordingDevice device;
    KRParticleSystem particles(device, 8);
    std::vector<glm::vec3> landings;
    particles.onBloodLanded = [&](const glm::vec3& at, const glm::vec3&, float) { landings.push_back(at); };
    const auto add = [&](ParticleType type, float y, float vy) -> KRParticle& {
        KRParticle& p = particles.particle(particles.findDeadParticle());
        p.life = 1.0f;
        p.lifetime = 10.0f;
        p.type = type;
        p.position = {3.0f, y, 4.0f};
        p.velocity = {2.0f, vy, 2.0f};
        return p;
    };
    add(ParticleType::Blood, 5.04f, -1.0f);
    particles.update(0.01f);
    EXPECT_EQ(particles.getActiveParticleCount(), 1u) << "without a ground, blood falls through";
    particles.clear();

    particles.groundHeightAt = [](const glm::vec3&) { return 5.0f; };
    add(ParticleType::Blood, 5.04f, -1.0f);
    KRParticle& rising = add(ParticleType::Blood, 4.0f, 3.0f);
    KRParticle& spark = add(ParticleType::Spark, 5.02f, -4.0f);
    particles.update(0.01f);
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_EQ(landings[0], glm::vec3(3.0f, 5.0f, 4.0f));
    EXPECT_TRUE(rising.alive()) << "a rising drop passes through the ground";
    EXPECT_LE(spark.life, 0.45f);
    EXPECT_GT(spark.velocity.y, 0.0f) << "the spark rebounds";
    EXPECT_NEAR(spark.velocity.x, 2.0f * 0.5f * 0.98f, 1e-5f);
}

TEST(KRParticleSystem, TheWindPushesOnlyParticlesThatRespondAndItsStrengthIsHeldToOne)
{
    RecordingDevice device;
    KRParticleSystem particles(device, 2);
    particles.setWindState({1.0f, 0.0f}, 1.5f);
    KRParticle& still = particles.particle(particles.findDeadParticle());
    still.life = 1.0f;
    still.gravity = 0.0f;
    still.drag = 1.0f;
    KRParticle& leaf = particles.particle(particles.findDeadParticle());
    leaf = still;
    leaf.windResponse = 0.5f;
    particles.update(0.1f);
    EXPECT_EQ(still.velocity.x, 0.0f);
    EXPECT_NEAR(leaf.velocity.x, 0.5f * 1.0f * 3.5f * 0.1f, 1e-6f);
}

TEST(KRParticleSystem, PuffsWaitForTheirSheetsAndAMissingSheetStopsTheLoad)
{
    RecordingDevice device;
    krtest::TempDirectory folder;
    const auto sheet = [&](const char* name) {
        const std::string path = (folder.path() / name).string();
        const unsigned char texel[4] = {255, 255, 255, 255};
        stbi_write_png(path.c_str(), 1, 1, 4, texel, 4);
        return path;
    };
    KRParticleSystem particles(device, 16, steppingSource());
    particles.emitImpactPuff({0, 0, 0}, {0, 1, 0}, 2.0f, ParticleType::DustImpact, {1, 1, 1});
    EXPECT_EQ(particles.getActiveParticleCount(), 0u);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(particles.loadPuffSheets(sheet("dust.png"), (folder.path() / "none.png").string(), sheet("burst.png")));
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("[Puffs] Loaded dust_impact sheet: "), std::string::npos) << log;
    EXPECT_NE(log.find("[Puffs] Failed to load smoke_puff sheet '"), std::string::npos) << log;
    EXPECT_EQ(log.find("ground_burst"), std::string::npos) << "the third sheet is not tried";
    EXPECT_FALSE(particles.puffSheetsLoaded());

    testing::internal::CaptureStdout();
    EXPECT_TRUE(particles.loadPuffSheets(sheet("dust.png"), sheet("smoke.png"), sheet("burst.png")));
    testing::internal::GetCapturedStdout();
    particles.emitImpactPuff({0, 0, 0}, {0, 1, 0}, 2.0f, ParticleType::SmokePuff, {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(particles.getActiveParticleCount(), 2u);
    for (const KRParticle& puff : particles.particles()) {
        if (!puff.alive()) continue;
        EXPECT_EQ(puff.type, ParticleType::SmokePuff);
        EXPECT_FLOAT_EQ(puff.color.a, 0.85f);
        EXPECT_FLOAT_EQ(puff.sizeRate, 0.7f);
        EXPECT_GE(puff.size, 1.6f);
        EXPECT_LT(puff.size, 2.6f);
        EXPECT_GT(puff.velocity.y, 2.0f) << "thrown off along the normal";
    }
}

TEST(KRParticleSystem, SplashMistAndDustBurstsCarryTheirOwnMotionAndColours)
{
    RecordingDevice device;
    KRParticleSystem particles(device, 64, steppingSource());
    particles.emitWaterSplash({0, 0, 0}, {0, 0, 0}, 5, {0.0f, 0.0f, 0.0f});
    particles.emitWaterMist({0, 0, 0}, 4, {1.0f, 1.0f, 1.0f});
    KRParticleSystem::DustBurst burst;
    burst.color = {0.3f, 0.3f, 0.18f};
    burst.gravity = -2.5f;
    burst.lifeScale = 3.5f;
    burst.minAlpha = 0.6f;
    burst.maxAlpha = 0.9f;
    particles.emitFootstepDust({0, 0, 0}, 6, burst);
    particles.emitFootstepDust({0, 0, 0}, 0, burst);
    int splashes = 0, mists = 0, dust = 0;
    for (const KRParticle& p : particles.particles()) {
        if (!p.alive()) continue;
        if (p.drag == 0.98f) {
            ++splashes;
            EXPECT_FLOAT_EQ(p.color.a, 0.7f);
            EXPECT_GE(p.color.r, 0.55f * 0.7f - 1e-6f) << "black water still splashes pale";
            EXPECT_LE(p.gravity, -25.0f);
            EXPECT_GT(p.velocity.y, 0.0f);
        } else if (p.drag == 0.965f) {
            ++mists;
            EXPECT_FLOAT_EQ(p.sizeRate, 0.35f);
            EXPECT_FLOAT_EQ(p.windResponse, 1.1f);
            EXPECT_LE(p.color.r, 1.0f);
        } else {
            ++dust;
            EXPECT_FLOAT_EQ(p.gravity, -2.5f);
            EXPECT_GE(p.color.a, 0.6f);
            EXPECT_LE(p.color.a, 0.9f);
            EXPECT_GE(p.lifetime, 0.7f * 3.5f - 1e-5f);
            EXPECT_FLOAT_EQ(p.drag, 0.992f);
        }
    }
    EXPECT_EQ(splashes, 5);
    EXPECT_EQ(mists, 4);
    EXPECT_EQ(dust, 6);
}

} // namespace particle_system_test
