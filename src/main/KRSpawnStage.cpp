#include "main/KRSpawnStage.h"

#include "ai/KRSpawnController.h"
#include "config/KRGameConfiguration.h"
#include "legacy/assets/V2CarFilePreloader.h"
#include "legacy/assets/V2MapFile.h"
#include "main/KRSessionRecord.h"

KRSpawnStage::KRSpawnStage() = default;
KRSpawnStage::~KRSpawnStage() = default;

void KRSpawnStage::start(const KRGameConfiguration& config, KRSessionRecord& session)
{
    if (!session.map) return;
    m_models = std::make_unique<V2CarFilePreloader>();
    KRSpawnController::Dependencies deps;
    deps.map = session.map;
    deps.mapResources = session.rsc;
    deps.carPreloader = m_models.get();
    deps.multiplayer = session.networkSession;
    m_controller = std::make_unique<KRSpawnController>(std::move(deps));
    const bool guest = session.networkSession && !session.isHost;
    if (!guest) {
        m_controller->loadFromConfig(config);
        const std::shared_ptr<V2MapFile> map = session.map;
        m_landing = m_controller->pickSafeLanding([map] { return map->getRandomLanding(); }, map->getTileLength(),
                                                  kLandingClearanceTiles, kLandingAttempts);
    }
    publishCreatures(session);
}

void KRSpawnStage::afterCreatures(KRSessionRecord& session)
{
    if (!m_controller || m_controller->processDespawns() == 0) return;
    publishCreatures(session);
}

void KRSpawnStage::update(KRSessionRecord& session, double now)
{
    if (!m_controller || !m_landing) return;
    m_controller->update(now * 1000.0, *m_landing);
    publishCreatures(session);
}

void KRSpawnStage::stop(KRSessionRecord& session)
{
    session.creatures.clear();
    m_controller.reset();
    m_models.reset();
    m_landing.reset();
}

void KRSpawnStage::publishCreatures(KRSessionRecord& session) const
{
    session.creatures.clear();
    for (const auto& creature : m_controller->creatures()) session.creatures.push_back(creature.get());
}
