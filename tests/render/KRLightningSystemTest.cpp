// The lightning model with scripted random draws: the inclusive rain threshold, light rain holding
// the storm back, the insane mode's short intervals and its cap of six extra bolts, a re-stroke
// rising from the lit level, the forced flash switch, and which bolt gives the direction.
#include "render/KRLightningSystem.h"
#include "render/KRRenderOverrides.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>

namespace {

// Draws the listed values in turn, then the last one for ever.
KRLightningSystem::UnitRandom scripted(std::deque<float> values)
{
    auto queue = std::make_shared<std::deque<float>>(std::move(values));
    return [queue] {
        const float value = queue->front();
        if (queue->size() > 1) {
            queue->pop_front();
        }
        return value;
    };
}

// Sets environment values for the lightning and underwater switches while it lives.
class Overrides {
public:
    explicit Overrides(std::map<std::string, std::string> values) : m_values(std::move(values))
    {
        m_previous = KRRenderOverrides::setLookup([this](const char* name) -> const char* {
            const auto found = m_values.find(name);
            return found == m_values.end() ? nullptr : found->second.c_str();
        });
    }
    ~Overrides() { KRRenderOverrides::setLookup(m_previous); }
    Overrides(const Overrides&) = delete;
    Overrides& operator=(const Overrides&) = delete;

private:
    std::map<std::string, std::string> m_values;
    KRRenderOverrides::Lookup m_previous;
};

TEST(LightningSystem, TheStormStartsAtRainThreePointZeroInclusive)
{
    struct Case {
        float rain;
        bool strikes;
    };
    const Overrides none(std::map<std::string, std::string>{});
    for (const Case& c : {Case{0.29f, false}, Case{0.3f, true}, Case{1.0f, true}}) {
        KRLightningSystem lightning(scripted({0.0f})); // cooldown 5 s, every bolt near and overhead-ish
        lightning.update(6.0f, c.rain);
        EXPECT_EQ(lightning.boltStruck, c.strikes) << c.rain;
        EXPECT_EQ(lightning.flash > 0.0f, c.strikes) << c.rain;
        if (!c.strikes) {
            EXPECT_GE(lightning.cooldown(), 3.0f);
        }
    }
}

TEST(LightningSystem, LightRainLetsAStrokeFinishAndCancelsItsReStrokes)
{
    const Overrides none(std::map<std::string, std::string>{});
    // Cooldown 5; the bolt re-strikes (0.1 < 0.45 + 0.4) twice (0.1 < 0.45); long stroke and near.
    KRLightningSystem lightning(scripted({0.0f, 0.1f, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, 0.9f, 0.0f, 0.5f}));
    lightning.update(5.0f, 1.0f);
    ASSERT_TRUE(lightning.boltStruck);
    EXPECT_EQ(lightning.restrikesLeft(), 2);
    lightning.update(1.0f / 60.0f, 0.1f); // rain eases off at once
    EXPECT_GT(lightning.flash, 0.0f);
    for (int frame = 0; frame < 60; ++frame) {
        lightning.update(1.0f / 60.0f, 0.1f);
    }
    EXPECT_EQ(lightning.flash, 0.0f);
    EXPECT_EQ(lightning.restrikesLeft(), 0);
    EXPECT_GE(lightning.cooldown(), 3.0f);
}

TEST(LightningSystem, AReStrokeRisesFromTheLitLevelWithTheSameBolt)
{
    const Overrides none(std::map<std::string, std::string>{});
    // Cooldown 5 s; the bolt re-strikes once (0.1 below the chance, 0.9 not below 0.45); a 0.6 s
    // stroke at full peak; the re-stroke 0.2 s later at 0.7 of it, while the first is still lit.
    KRLightningSystem lightning(scripted({0.0f, 0.1f, 0.9f, 0.5f, 0.5f, 0.0f, 0.0f, 0.999f, 0.5f}));
    lightning.update(5.0f, 1.0f);
    ASSERT_EQ(lightning.restrikesLeft(), 1);
    const int bolt = lightning.boltId();
    const glm::vec3 direction = lightning.boltDirection;
    lightning.update(0.1f, 1.0f);
    EXPECT_EQ(lightning.strokeIndex(), 0);
    lightning.update(0.1f, 1.0f);
    ASSERT_EQ(lightning.strokeIndex(), 1);
    EXPECT_EQ(lightning.boltId(), bolt);
    EXPECT_EQ(lightning.boltDirection, direction);
    EXPECT_FALSE(lightning.boltStruck); // a re-stroke brings no new thunder
    EXPECT_FLOAT_EQ(lightning.peak(), 0.7f);
    // It struck from the first stroke's level at 0.2 s, and its envelope starts there, not at 0.
    const float lit = KRLightningSystem::strokeEnvelope(0.2f, 0.6f, 0.0f, 13.0f, 0.0f);
    EXPECT_NEAR(lightning.startLevel(), lit, 1e-4f);
    EXPECT_NEAR(lightning.envelopeAt(1e-6f), lit / 0.7f, 1e-3f);
}

TEST(LightningSystem, InsaneModeCutsTheCooldownAndKeepsAtMostSixExtras)
{
    const Overrides none(std::map<std::string, std::string>{});
    KRLightningSystem calm(scripted({0.5f})); // cooldown 12.5 s
    EXPECT_EQ(calm.cooldown(), 12.5f);
    calm.setInsane(true);
    EXPECT_EQ(calm.cooldown(), 0.5f);

    // Every draw 0: extras spawn every 0.08 s and each lives about half a second.
    KRLightningSystem lightning(scripted({0.0f}));
    lightning.setInsane(true);
    lightning.update(0.5f, 1.0f);
    EXPECT_TRUE(lightning.boltStruck);
    EXPECT_FLOAT_EQ(lightning.cooldown(), 0.25f); // the next interval: 0.25 to 1 s
    std::size_t most = 0;
    for (int frame = 0; frame < 600; ++frame) {
        lightning.update(1.0f / 60.0f, 1.0f);
        most = std::max(most, lightning.extras().size());
    }
    EXPECT_EQ(most, static_cast<std::size_t>(KRLightningSystem::kMaxExtras));
    lightning.setInsane(false);
    EXPECT_FALSE(lightning.isInsane());
}

TEST(LightningSystem, AForcedFlashHoldsItsLevelWithAFixedDirectionAndNoThunder)
{
    struct Case {
        const char* value;
        float level;
    };
    for (const Case& c : {Case{"0.8", 0.8f}, Case{"2", 1.0f}, Case{"-1", 0.0f}, Case{"storm", 0.0f}}) {
        const Overrides forced(std::map<std::string, std::string>{{"KR_FORCE_LIGHTNING", c.value}});
        KRLightningSystem lightning(scripted({0.0f}));
        for (int frame = 0; frame < 30; ++frame) {
            lightning.update(0.5f, 1.0f);
            EXPECT_FALSE(lightning.boltStruck);
        }
        EXPECT_EQ(lightning.flash, c.level) << c.value;
        EXPECT_EQ(lightning.afterglow, c.level) << c.value;
        EXPECT_EQ(lightning.boltDirection, glm::vec3(0.5507440f, 0.7209740f, -0.4205681f));
        EXPECT_EQ(lightning.boltId(), 0);
    }
}

TEST(LightningSystem, TheDirectionIsTheMainBoltsUnlessAnExtraIsBrighter)
{
    const Overrides none(std::map<std::string, std::string>{});
    KRLightningSystem lightning(scripted({0.0f}));
    EXPECT_EQ(lightning.getBoltDirection(), glm::vec3(0.0f, 1.0f, 0.0f)); // no extras, no flash
    lightning.setInsane(true);
    lightning.update(0.5f, 1.0f); // a main bolt and an extra, both at full peak
    ASSERT_FALSE(lightning.extras().empty());
    EXPECT_EQ(lightning.getBoltDirection(), lightning.boltDirection);
    for (const KRLightningSystem::ActiveBolt& bolt : lightning.activeBolts()) {
        EXPECT_GT(bolt.intensity, 0.001f);
    }
}

TEST(LightningEnvelope, RisesInFourteenMillisecondsDecaysAndFadesOut)
{
    struct Case {
        float t, start, expected;
    };
    for (const Case& c : {Case{0.0f, 0.0f, 0.0f}, Case{0.007f, 0.0f, 0.5f}, Case{0.007f, 0.5f, 0.75f},
                          Case{0.014f, 0.0f, 1.0f}, Case{0.6f, 0.0f, 0.0f}, Case{0.7f, 0.0f, 0.0f}}) {
        EXPECT_NEAR(KRLightningSystem::strokeEnvelope(c.t, 0.6f, c.start, 12.0f, 0.0f), c.expected, 1e-4f) << c.t;
    }
}

} // namespace
