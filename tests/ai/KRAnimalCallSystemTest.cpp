#include "ai/KRAnimalCallSystem.h"

#include "audio/core/DistantVoice.h"
#include "audio/core/KRAudioSource.h"
#include "support/CreatureMapRig.h"
#include "support/RecordingAudioManager.h"
#include "support/RecordingNetworkManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace {

using krtest::CreatureTestWorld;
using HerdRig = krtest::CreatureMapRig;

constexpr std::int32_t kDeer = 3;
constexpr std::int32_t kRedDeer = 4;   // answers for the deer
constexpr std::uint8_t kGuest = 2;

HuntableCallInfo deerCalls(const std::string& species = "Deer")
{
    HuntableCallInfo info;
    info.sounds = {"deer-a.wav", "deer-b.wav"};
    info.portableIds = {"mod://deer/a.wav", "mod://deer/b.wav"};
    info.callRadius = 60.0f;
    info.species = species;
    return info;
}

AnimalCallResult deerCall(float radius = 80.0f)
{
    AnimalCallResult call;
    call.valid = true;
    call.sound = "whistle.wav";
    call.portableId = "mod://hunter/whistle.wav";
    call.radius = radius;
    call.name = "Deer";
    call.huntableConfigId = kDeer;
    return call;
}

// One machine's call system over its own creatures, audio and session; the clock is the test's.
struct CallMachine {
    explicit CallMachine(std::uint32_t seed) : calls(seed)
    {
        calls.audio = audio;
        calls.creatures = &list;
        calls.clock = [this] { return now; };
        calls.ignoreChance = 0.0;
        calls.networkManager = [this] { return session ? &network : nullptr; };
        calls.registerHuntable(kDeer, deerCalls());
        calls.registerSpecies(kDeer, "Deer", "");
    }

    // A creature of the archetype at that many tiles along +x from the origin.
    KRClassicAIController& add(HerdRig& rig, BehaviorType type, float tilesOut, std::int32_t kind = kDeer)
    {
        owned.push_back(rig.creature(CreatureTestWorld::record(type), tilesOut - 0.5f, -0.5f));
        owned.back()->setKindIndex(kind);
        list.push_back(owned.back().get());
        return *owned.back();
    }
    void quietly(const std::function<void()>& run)
    {
        testing::internal::CaptureStdout();
        run();
        log += testing::internal::GetCapturedStdout();
    }

    std::shared_ptr<krtest::RecordingAudioManager> audio = std::make_shared<krtest::RecordingAudioManager>();
    krtest::RecordingNetworkManager network;
    bool session = false;
    double now = 100.0;
    std::vector<std::unique_ptr<KRClassicAIController>> owned;
    std::vector<KRClassicAIController*> list;
    KRAnimalCallSystem calls;
    std::string log;
};

std::size_t linesSaying(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

} // namespace

TEST(KRAnimalCallSystem, TheThreeNearestAnswerAloudAfterTwoToFiveSecondsAndTheRestSilently)
{
    HerdRig rig;
    CallMachine solo(11);
    for (const float tiles : {50.0f, 10.0f, 40.0f, 20.0f, 30.0f}) solo.add(rig, BehaviorType::PURE_HERBIVORE, tiles);
    solo.quietly([&] { solo.calls.broadcastCall(glm::vec3(0.0f), deerCall(), false); });
    ASSERT_EQ(solo.audio->played().size(), 1u) << "the call itself";
    EXPECT_EQ(solo.audio->played()[0].source->getCategory(), KRAudioSource::Category::Player);
    EXPECT_NE(solo.log.find("[AnimalCall] Call for huntable 3 (Deer): 5 on the map, 5 answering; 0 ignored it by chance"),
              std::string::npos)
        << solo.log;
    EXPECT_EQ(linesSaying(solo.log, "responding (no audio - limit reached)"), 2u);
    for (const auto& creature : solo.owned) EXPECT_TRUE(creature->answeringCall) << "every answerer comes";

    const auto& pending = solo.calls.pendingResponses();
    ASSERT_EQ(pending.size(), 3u);
    std::vector<float> answeringAt;
    for (const auto& response : pending) {
        EXPECT_GE(response.dueTime, solo.now + 2.0);
        EXPECT_LT(response.dueTime, solo.now + 5.0);
        EXPECT_FLOAT_EQ(response.radius, 60.0f);
        EXPECT_TRUE(response.sound == "deer-a.wav" || response.sound == "deer-b.wav");
        EXPECT_EQ(response.portableId, response.sound == "deer-a.wav" ? "mod://deer/a.wav" : "mod://deer/b.wav");
        EXPECT_FALSE(response.sendToGuests);
        answeringAt.push_back(std::round(response.position.x / 16.0f));
    }
    EXPECT_EQ(answeringAt, (std::vector<float>{10.0f, 20.0f, 30.0f})) << "the nearest, nearest first";

    solo.quietly([&] { solo.calls.update(solo.now + 1.99); });
    EXPECT_EQ(solo.audio->played().size(), 1u) << "nothing answers within 2 s";
    solo.quietly([&] { solo.calls.update(solo.now + 5.0); });
    ASSERT_EQ(solo.audio->played().size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(solo.audio->played()[i].source->getCategory(), KRAudioSource::Category::Creatures);
    EXPECT_TRUE(solo.calls.pendingResponses().empty());
}

TEST(KRAnimalCallSystem, OneCreatureInFiveLetsACallPassByChance)
{
    HerdRig rig;
    CallMachine solo(5);
    solo.calls.ignoreChance = KRAnimalCallSystem::kIgnoreChance;
    for (int i = 0; i < 200; ++i) solo.add(rig, BehaviorType::PURE_HERBIVORE, 5.0f + static_cast<float>(i % 20));
    solo.quietly([&] { solo.calls.respondToCall(glm::vec3(0.0f), 80.0f, kDeer, false, false, 0); });
    std::smatch counts;
    ASSERT_TRUE(std::regex_search(solo.log, counts, std::regex(R"(200 on the map, (\d+) answering; (\d+) ignored)")));
    const int ignored = std::stoi(counts[2]);
    EXPECT_EQ(std::stoi(counts[1]) + ignored, 200);
    EXPECT_GT(ignored, 20);
    EXPECT_LT(ignored, 60);
}

TEST(KRAnimalCallSystem, ADangerousCallSpooksPreyWithinHalfItsRange)
{
    HerdRig rig;
    CallMachine solo(3);
    SpeciesVoice raptor;
    raptor.sounds = {"raptor.wav"};
    raptor.dangerous = true;
    solo.calls.registerSpeciesVoice("Raptor", raptor);
    KRClassicAIController& near = solo.add(rig, BehaviorType::PURE_HERBIVORE, 30.0f);
    KRClassicAIController& far = solo.add(rig, BehaviorType::PURE_HERBIVORE, 50.0f);
    KRClassicAIController& hunter = solo.add(rig, BehaviorType::AGGRESSIVE_PREDATOR, 10.0f);
    AnimalCallResult call;
    call.sound = "raptor.wav";
    call.radius = 80.0f;
    call.species = "Raptor";   // a playable predator whose species is not in the hunt
    solo.quietly([&] { solo.calls.broadcastCall(glm::vec3(0.0f), call, true); });
    EXPECT_EQ(solo.calls.resolveCalledSpecies(-1, "Raptor").id, KRAnimalCallSystem::kNoSpecies);
    EXPECT_GT(near.afraidTimeMs, 0) << "within 40 tiles";
    EXPECT_EQ(far.afraidTimeMs, 0) << "beyond half the range";
    EXPECT_EQ(hunter.afraidTimeMs, 0) << "a dangerous creature is not frightened";
    EXPECT_NE(solo.log.find("[AnimalCall] Herbivore " + std::to_string(near.getUniqueId()) +
                            " spooked by dangerous call at distance 30"),
              std::string::npos)
        << solo.log;
    for (const auto& creature : solo.owned) EXPECT_FALSE(creature->answeringCall) << "nobody is called";
    EXPECT_TRUE(solo.calls.pendingResponses().empty());
}

TEST(KRAnimalCallSystem, ASpeciesThatAnswersForAnotherHearsBothCalls)
{
    HerdRig rig;
    CallMachine solo(7);
    solo.calls.registerHuntable(kRedDeer, deerCalls("Red deer"));
    solo.quietly([&] { solo.calls.registerSpecies(kRedDeer, "Red deer", "Deer"); });
    EXPECT_NE(solo.log.find("[AnimalCall] Red deer (4) answers for Deer"), std::string::npos);
    EXPECT_EQ(solo.calls.callGroupOf(kRedDeer), kDeer);
    KRClassicAIController& deer = solo.add(rig, BehaviorType::PURE_HERBIVORE, 10.0f, kDeer);
    KRClassicAIController& red = solo.add(rig, BehaviorType::PURE_HERBIVORE, 12.0f, kRedDeer);
    for (const std::int32_t called : {kDeer, kRedDeer}) {
        deer.answeringCall = red.answeringCall = false;
        solo.now += 10.0;
        solo.quietly([&] { solo.calls.respondToCall(glm::vec3(0.0f), 80.0f, called, false, false, 0); });
        EXPECT_TRUE(deer.answeringCall) << "call for " << called;
        EXPECT_TRUE(red.answeringCall) << "call for " << called;
    }
    KRAnimalCallSystem::CallOutRequest request;
    request.species = "Red deer";
    std::int32_t calling = 0;
    solo.quietly([&] { calling = solo.calls.callOut(solo.now, request, 6.0); });
    EXPECT_EQ(calling, 2) << "a call-out for the red deer includes the deer";
}

TEST(KRAnimalCallSystem, CallOutCountsFollowTheirBounds)
{
    struct Case {
        std::int32_t minCount, maxCount;
        int candidates;
        std::int32_t lowest, highest;
        const char* why;
    };
    const Case cases[] = {
        {-1, 3, 10, 1, 3, "only a maximum: 1 to 3"},
        {4, -1, 10, 4, 10, "only a minimum: 4 to all"},
        {-1, -1, 10, 10, 10, "neither: all"},
        {5, 2, 10, 2, 2, "a minimum above the maximum gives the maximum"},
        {-1, -1, 0, 0, 0, "no candidates"},
    };
    HerdRig rig;
    CallMachine herd(0);
    for (int i = 0; i < 10; ++i) herd.add(rig, BehaviorType::PURE_HERBIVORE, 5.0f + static_cast<float>(i));
    for (const Case& c : cases) {
        std::set<std::int32_t> seen;
        for (std::uint32_t seed = 1; seed <= 40; ++seed) {
            CallMachine solo(seed);
            solo.list.assign(herd.list.begin(), herd.list.begin() + c.candidates);
            KRAnimalCallSystem::CallOutRequest request;
            request.species = "Deer";
            request.minCount = c.minCount;
            request.maxCount = c.maxCount;
            std::int32_t count = 0;
            solo.quietly([&] { count = solo.calls.callOut(solo.now, request, 6.0); });
            seen.insert(count);
            EXPECT_EQ(solo.calls.pendingResponses().size(), static_cast<std::size_t>(count)) << c.why;
            for (const auto& response : solo.calls.pendingResponses()) {
                EXPECT_GE(response.dueTime, solo.now) << c.why;
                EXPECT_LE(response.dueTime, solo.now + 6.0) << c.why;
            }
            if (c.candidates == 0) {
                EXPECT_EQ(solo.log, "") << "nothing is logged when a species was named";
            }
            if (c.minCount < 0 && c.maxCount < 0 && count > 0) {
                EXPECT_EQ(solo.calls.pendingResponses().front().creatureId, herd.list.front()->getUniqueId())
                    << "all of them, in list order";
            }
        }
        EXPECT_EQ(*seen.begin(), c.lowest) << c.why;
        EXPECT_EQ(*seen.rbegin(), c.highest) << c.why;
    }
}

TEST(KRAnimalCallSystem, ACallOutForASpeciesNotInTheHuntSaysSo)
{
    CallMachine solo(1);
    KRAnimalCallSystem::CallOutRequest request;
    request.species = "Unicorn";
    std::int32_t count = -1;
    solo.quietly([&] { count = solo.calls.callOut(solo.now, request, 6.0); });
    EXPECT_EQ(count, 0);
    EXPECT_EQ(solo.log, "[AnimalCall] Call-out: no Unicorn in this hunt\n");
}

TEST(KRAnimalCallSystem, ReregisteringAHuntableUnderAnotherSpeciesWarnsAndKeepsTheSecond)
{
    CallMachine solo(1);
    solo.quietly([&] { solo.calls.registerHuntable(7, deerCalls("Elk")); });
    solo.quietly([&] { solo.calls.registerHuntable(7, deerCalls("Moose")); });
    EXPECT_NE(solo.log.find("[AnimalCall] WARNING: huntable id 7 already registered to 'Elk'; 'Moose' is replacing it. "
                            "Calls for one will be answered by the other."),
              std::string::npos);
    EXPECT_EQ(solo.calls.resolveCalledSpecies(-1, "Moose").id, 7);
    EXPECT_EQ(solo.calls.resolveCalledSpecies(-1, "Elk").id, KRAnimalCallSystem::kNoSpecies);
}

TEST(KRAnimalCallSystem, AGuestsCallIsAnsweredOnTheHostAndHeardByTheGuestWithItsOwnDelay)
{
    HerdRig rig;
    CallMachine host(21);
    CallMachine guest(22);
    host.session = guest.session = true;
    host.network.host = true;
    host.network.state = Network::NetworkManager::Hosting;
    guest.network.host = false;
    guest.network.state = Network::NetworkManager::Connected;
    guest.network.localId = kGuest;
    host.add(rig, BehaviorType::PURE_HERBIVORE, 10.0f);

    const glm::vec3 guestStands(200.0f, 0.0f, 0.0f);
    guest.quietly([&] { guest.calls.broadcastCall(guestStands, deerCall(), false); });
    EXPECT_EQ(guest.audio->played().size(), 1u) << "voiced locally";
    ASSERT_EQ(guest.network.playerCalls.size(), 1u) << "sent to the host";
    EXPECT_TRUE(guest.calls.pendingResponses().empty()) << "the guest does not answer its own call";

    const auto& sent = guest.network.playerCalls.front();
    EXPECT_EQ(sent.portableId, "mod://hunter/whistle.wav");
    bool answered = false;
    host.quietly([&] {
        answered = host.calls.respondToGuestCall(kGuest, sent.position, sent.radius, sent.huntableId, sent.species, false);
    });
    ASSERT_TRUE(answered);
    ASSERT_EQ(host.calls.pendingResponses().size(), 1u);
    EXPECT_TRUE(host.calls.pendingResponses().front().sendToGuests);

    KRAudioSource::setListener(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    host.quietly([&] { host.calls.update(host.now + 5.0); });
    ASSERT_EQ(host.network.callResponses.size(), 1u) << "the answer goes to the guests";
    ASSERT_EQ(host.audio->played().size(), 1u) << "and is voiced on the host";
    const auto& answer = host.network.callResponses.front();
    EXPECT_EQ(answer.portableId.rfind("mod://deer/", 0), 0u);

    KRAudioSource::setListener(guestStands + glm::vec3(3000.0f, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, -1.0f),
                               glm::vec3(0.0f, 1.0f, 0.0f));
    const std::string local = answer.portableId == "mod://deer/a.wav" ? "deer-a.wav" : "deer-b.wav";
    guest.quietly([&] { guest.calls.playResponse(answer.creatureId, answer.position, answer.radius, local); });
    ASSERT_EQ(guest.audio->played().size(), 2u);
    EXPECT_DOUBLE_EQ(guest.audio->played()[1].delay, DistantVoice::propagationDelayTo(answer.position));
    EXPECT_GT(guest.audio->played()[1].delay, host.audio->played()[0].delay + 0.5) << "the guest stands farther off";
    KRAudioSource::setListener(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, -1.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

TEST(KRAnimalCallSystem, HostileGuestCallsAreRefusedOrHeldToTheSessionsRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Call {
        std::uint8_t guest;
        double at;
        glm::vec3 position;
        float radius;
        bool accepted;
        bool farAnswers;   // a deer 200 tiles off, beyond every registered range
        const char* why;
    };
    const Call calls[] = {
        {2, 0.0, glm::vec3(0.0f), 1e9f, true, false, "a huge range is held to the largest call range"},
        {2, 1.0, glm::vec3(0.0f), 50.0f, false, false, "again within 2 s"},
        {3, 1.0, glm::vec3(0.0f), 50.0f, true, false, "another guest has a cooldown of its own"},
        {2, 2.5, glm::vec3(nan, 0.0f, 0.0f), 50.0f, false, false, "a NaN position"},
        {2, 5.0, glm::vec3(0.0f, inf, 0.0f), 50.0f, false, false, "an infinite position"},
        {2, 8.0, glm::vec3(0.0f), nan, false, false, "a NaN range"},
        {2, 11.0, glm::vec3(0.0f), inf, true, false, "an infinite range is held too"},
        {2, 14.0, glm::vec3(0.0f), -5.0f, true, false, "a negative range reaches nobody"},
    };
    HerdRig rig;
    CallMachine host(9);
    KRClassicAIController& near = host.add(rig, BehaviorType::PURE_HERBIVORE, 20.0f);
    KRClassicAIController& far = host.add(rig, BehaviorType::PURE_HERBIVORE, 200.0f);
    const double start = host.now;
    for (const Call& c : calls) {
        near.answeringCall = far.answeringCall = false;
        host.now = start + c.at;
        bool accepted = false;
        host.quietly([&] { accepted = host.calls.respondToGuestCall(c.guest, c.position, c.radius, kDeer, "", false); });
        EXPECT_EQ(accepted, c.accepted) << c.why;
        EXPECT_EQ(far.answeringCall, c.farAnswers) << c.why;
        if (c.accepted && c.radius > 20.0f) {
            EXPECT_TRUE(near.answeringCall) << c.why;
        }
    }
    EXPECT_FLOAT_EQ(host.calls.largestCallRadius(), 60.0f);
    EXPECT_NE(host.log.find("[AnimalCall] Refused a call from player 2: it came within 2 s of the last"),
              std::string::npos);
    EXPECT_NE(host.log.find("range 1e+09 held to 60 tiles"), std::string::npos) << host.log;
}

TEST(KRAnimalCallSystem, WithoutAudioOrCreaturesNothingHappens)
{
    CallMachine solo(1);
    solo.calls.audio.reset();
    solo.session = true;
    solo.quietly([&] { solo.calls.broadcastCall(glm::vec3(0.0f), deerCall(), false); });
    EXPECT_TRUE(solo.network.playerCalls.empty()) << "no call, nothing sent";
    solo.calls.creatures = nullptr;
    solo.quietly([&] { solo.calls.respondToCall(glm::vec3(0.0f), 80.0f, kDeer, false, false, 0); });
    EXPECT_EQ(solo.log, "");
    KRAnimalCallSystem::CallOutRequest request;
    EXPECT_EQ(solo.calls.callOut(solo.now, request, 6.0), 0);
}

TEST(KRAnimalCallSystem, ASpawnIsDangerousOnlyThroughItsCreatureRecord)
{
    const nlohmann::json herbivore = {{"attachAI", {{"args", CreatureTestWorld::record(BehaviorType::PURE_HERBIVORE)}}}};
    const nlohmann::json predator = {{"attachAI", {{"args", CreatureTestWorld::record(BehaviorType::APEX_PREDATOR)}}}};
    EXPECT_FALSE(KRAnimalCallSystem::speciesIsDangerous(nlohmann::json::object()));
    EXPECT_FALSE(KRAnimalCallSystem::speciesIsDangerous({{"attachAI", nlohmann::json::object()}}));
    EXPECT_FALSE(KRAnimalCallSystem::speciesIsDangerous(herbivore));
    EXPECT_TRUE(KRAnimalCallSystem::speciesIsDangerous(predator));
}
