#include "ai/ClassicAIConfig.h"
#include "ai/KRVictimSequence.h"
#include "legacy/assets/V2CarFile.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

namespace {

using Stage = Network::NetworkCallbacks::DeathAnimStage;

std::shared_ptr<V2CarFile> victimBody(const krtest::TempDirectory& folder)
{
    krtest::LegacyCarWriter writer;
    writer.vertex({0, 0, 0}).vertex({1, 0, 0}).vertex({0, 0, 1}).face(0, 1, 2).texture(1);
    const std::vector<glm::vec3> pose{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    writer.animation("Hr_maul", 10, std::vector<std::vector<glm::vec3>>(24, pose));
    testing::internal::CaptureStdout();
    auto model = std::make_shared<V2CarFile>(writer.writeTo(folder / "HUNTER.CAR").string());
    testing::internal::GetCapturedStdout();
    return model;
}

KRKillType killType(const std::string& victimClip, KRKillType::Then then)
{
    KRKillType type;
    type.animation = "KILL";
    type.victimAnimation = victimClip;
    type.then = then;
    return type;
}

} // namespace

TEST(KRVictimSequence, SequencesFromSettingsKillTypeAndBody)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto body = victimBody(folder);
    const int measured = body->getAnimationDurationMs("Hr_maul");
    ASSERT_GT(measured, 0);
    ClassicAIConfig plain;
    ClassicAIConfig zero;
    zero.deathDurationMs = 0;
    ClassicAIConfig long_;
    long_.deathDurationMs = 70000;
    ClassicAIConfig empty;
    empty.deathAnimation.clear();
    empty.finalAnimation.clear();
    const KRKillType ragdoll = killType("Hr_maul", KRKillType::Then::Ragdoll);
    const KRKillType despawn = killType("Hr_maul", KRKillType::Then::Despawn);
    const KRKillType feed = killType("Hr_maul", KRKillType::Then::Feed);
    const KRKillType missing = killType("Hr_gone", KRKillType::Then::Ragdoll);
    const KRKillType noVictimClip = killType("", KRKillType::Then::Ragdoll);

    struct Case {
        const char* what;
        const ClassicAIConfig& config;
        const KRKillType* type;
        const V2CarFile* model;
        std::vector<Stage> stages;
        std::int32_t flags;
    };
    const auto u16 = [](int ms) { return static_cast<std::uint16_t>(ms); };
    const Case cases[] = {
        {"no settings", plain, nullptr, nullptr, {{"Hr_dead1", 3000, true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"ragdoll kill on a body with the clip", plain, &ragdoll, body.get(),
         {{"Hr_maul", u16(measured), false, true}, {"Hr_dead1", 0, false, false}}, 8},
        {"the same kill announced without a body", plain, &ragdoll, nullptr,
         {{"Hr_maul", 3000, true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"despawn kill", plain, &despawn, body.get(), {{"Hr_maul", u16(measured), false, true}, {"Hr_dead1", 0, false, false}}, 16},
        {"a fed kill never measures", plain, &feed, body.get(), {{"Hr_maul", 3000, true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"the body lacks the clip", plain, &missing, body.get(), {{"Hr_gone", 3000, true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"no victim clip keeps the death clip", plain, &noVictimClip, body.get(),
         {{"Hr_dead1", 3000, true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"zero duration does not loop", zero, nullptr, nullptr, {{"Hr_dead1", 0, false, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"long duration keeps its low 16 bits", long_, nullptr, nullptr,
         {{"Hr_dead1", u16(70000 & 0xFFFF), true, true}, {"Hr_dead1", 0, false, false}}, 0},
        {"no clips at all", empty, nullptr, nullptr, {{"die", 0, false, true}}, 0},
    };
    for (const Case& c : cases) {
        const KRVictimSequence sequence = KRVictimSequence::resolve(c.config, c.type, c.model);
        EXPECT_EQ(sequence.stages(), c.stages) << c.what;
        EXPECT_EQ(sequence.bodyFlags(), c.flags) << c.what;
    }
}
