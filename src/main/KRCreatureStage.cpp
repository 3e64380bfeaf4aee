#include "main/KRCreatureStage.h"

#include "ai/KRDeferredAudioQueue.h"
#include "ai/KRLightSense.h"
#include "ai/KRPackManager.h"
#include "main/KRCreatureDispatch.h"
#include "physics/KRPhysicsWorld.h"
#include "platform/KRClock.h"
#include "platform/KRProfiler.h"

#include <cmath>
#include <cstdio>

void KRCreatureStage::process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services,
                              double now, double dt, const Inputs& inputs)
{
    KRClassicAIController::s_profile.reset();
    if (inputs.setEngagementPlayers) inputs.setEngagementPlayers(KRClassicAIController::engagementPlayers(inputs.players));
    fillActive(creatures);
    const double start = krClockSeconds();
    KRCreatureDispatch::run(m_active, services, [&](std::uint64_t index) {
        KRClassicAIController& creature = *creatures[index];
        prepare(creature, static_cast<std::int32_t>(index), inputs, now);
        creature.Process(now, dt);
    });
    KRPackManager::instance().applyDeferredRemovals();
    if (inputs.syncPhysics) inputs.syncPhysics(collisionPlaces(inputs));
    if (inputs.updateChaseRoutes) inputs.updateChaseRoutes(now);
    const double took = krClockSeconds() - start;
    if (took <= kSpikeSeconds) return;
    std::printf("\n[AI SPIKE] parallelFor took %lldms with %zu active AIs (of %zu total)\n",
                static_cast<long long>(std::llround(took * 1000.0)), m_active.size(), creatures.size());
    std::fflush(stdout);
}

void KRCreatureStage::process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services,
                              double now, double dt, const Session& session, Inputs inputs)
{
    wire(session, now, inputs);
    process(creatures, services, now, dt, inputs);
}

void KRCreatureStage::process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services,
                              double now, double dt, const Session& session)
{
    process(creatures, services, now, dt, session, Inputs{});
}

void KRCreatureStage::wire(const Session& session, double now, Inputs& inputs)
{
    if (session.lightSense) {
        session.lightSense->update(now);
        inputs.lightSense = session.lightSense;
    }
    if (session.players) {
        inputs.players = session.players();
        KRClassicAIController::measurePlayerCover(inputs.players, session.map, session.resources, session.foliage);
    }
    if (KRPhysicsWorld* physics = session.physics) {
        inputs.syncPhysics = [physics, streamAround = std::move(inputs.syncPhysics)](const std::vector<glm::vec3>& around) {
            physics->flushAIBodyBlockers();
            if (streamAround) streamAround(around);
        };
    }
}

void KRCreatureStage::process(const std::vector<KRClassicAIController*>& creatures, const KRServiceSeams& services,
                              double now, double dt)
{
    process(creatures, services, now, dt, Inputs{});
}

void KRCreatureStage::prepare(KRClassicAIController& creature, std::int32_t entryId, const Inputs& inputs, double now)
{
    creature.processedThisFrame = true;
    creature.setDeferAudio(true);
    creature.setWindState(inputs.windAngle, inputs.windStrength);
    creature.setProximityGrid(inputs.proximityGrid, entryId);
    creature.setEngagement(inputs.engagement);
    if (inputs.chaseRoutes) creature.refreshChaseRoutes(*inputs.chaseRoutes);
    if (inputs.lightSense) creature.senseLight(*inputs.lightSense, now);
    if (!inputs.players.empty()) creature.updateAllPlayerPositions(inputs.players, now);
}

std::vector<glm::vec3> KRCreatureStage::collisionPlaces(const Inputs& inputs)
{
    std::vector<glm::vec3> places{inputs.viewer};
    for (const auto& player : inputs.players) places.push_back(player.position + glm::vec3(0.0f, player.eyeHeight, 0.0f));
    return places;
}

void KRCreatureStage::fillActive(const std::vector<KRClassicAIController*>& creatures)
{
    m_active.clear();
    for (std::size_t index = 0; index < creatures.size(); ++index) {
        if (creatures[index] && !creatures[index]->dormant) m_active.push_back(index);
    }
}

void KRCreatureStage::reportStageTimes(KRProfiler& profiler)
{
    const auto& names = KRCreatureStageCounters::names();
    for (std::size_t stage = 0; stage < names.size(); ++stage) {
        const auto micros = KRClassicAIController::s_profile.microseconds(static_cast<KRCreatureStageCounters::Stage>(stage));
        profiler.AddTime(names[stage], static_cast<double>(micros) / 1000.0);
    }
}

void KRCreatureStage::settle(const std::vector<KRClassicAIController*>& creatures, LocalAudioManager* audio)
{
    for (KRClassicAIController* creature : creatures) {
        if (!creature || creature->dormant) continue;
        creature->updateCollisionTransform();
        creature->processedThisFrame = false;
        creature->setDeferAudio(false);
    }
    getAIDeferredAudioQueue().flush(audio);
}
