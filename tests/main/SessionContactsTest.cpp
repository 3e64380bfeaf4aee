// A session's contact resolver, made before the hunters' bodies, ragdolls and computer hunters
// are part of a session: every strike, crush and kill a creature makes is carried out with what is
// there (nothing is knocked down, no body is started) and the program goes on.
#include "main/KRSessionContacts.h"

#include "ai/KRClassicAIController.h"
#include "main/KRProcessRecord.h"
#include "support/CreatureMapRig.h"
#include "support/CreatureTestWorld.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

namespace {

KRCreatureContact contactOn(std::uint8_t player, bool knocksDown, bool grab)
{
    KRCreatureContact contact;
    contact.player = player;
    contact.damage = 20.0f;
    contact.knocksDown = knocksDown;
    contact.grab = grab;
    contact.pending = true;
    return contact;
}

TEST(SessionContacts, EveryContactCrushAndKillIsCarriedOutWithNothingMissing)
{
    struct Case {
        const char* what;
        bool hosting;
        KRCreatureContact contact;
        std::vector<KRCreatureCrush> crushes;
        bool killPending;
        bool trample;
        std::uint8_t victim;
    };
    const Case cases[] = {
        {"a strike on the local hunter, alone", false, contactOn(0, false, false), {}, false, false, 0},
        {"a knock-down strike", false, contactOn(0, true, false), {}, false, false, 0},
        {"a flyer's grab", false, contactOn(0, true, true), {}, false, false, 0},
        {"a host's strike on a remote hunter", true, contactOn(7, true, false), {}, false, false, 0},
        {"crushes", true, {}, {{0, 0.25f, {}}, {7, 0.5f, {}}}, false, false, 0},
        {"a kill of the local hunter", false, {}, {}, true, false, 0},
        {"a host's trample kill of a remote hunter", true, {}, {}, true, true, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KRProcessRecord process;
        if (c.hosting) {
            auto network = std::make_unique<krtest::RecordingNetworkManager>();
            network->host = true;
            process.network = std::move(network);
        }
        std::unique_ptr<KRCreatureContactResolver> resolver = KRSessionContacts::makeResolver(process);
        krtest::CreatureMapRig rig;
        auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 64, 64);
        creature->contact = c.contact;
        creature->crushes = c.crushes;
        creature->kill.pending = c.killPending;
        creature->kill.trample = c.trample;
        creature->kill.victim = c.victim;
        testing::internal::CaptureStdout();
        EXPECT_EQ(resolver->resolve(*creature, 2.0, false), nullptr) << "no local hunter was killed";
        resolver->resolve(*creature, 2.1, false);
        testing::internal::GetCapturedStdout();
        EXPECT_FALSE(creature->contact.pending);
        EXPECT_TRUE(creature->crushes.empty());
    }
}

} // namespace
