#include "ai/KRClassicRadar.h"

#include "ai/KRClassicAIController.h"
#include "network/KRNetworkAIReplica.h"
#include "network/KRRemotePlayerController.h"

#include <algorithm>

KRClassicRadar::KRClassicRadar(Dependencies dependencies) : m_deps(std::move(dependencies)) {}

void KRClassicRadar::update(double now)
{
    if (!m_deps.isActive || !m_deps.isActive()) {
        m_roster.clear();
        m_hasReading = false;
        return;
    }
    if (m_hasReading && now - m_readingTime < kReadingSeconds) return;
    readRoster();
    m_readingTime = now;
    m_hasReading = true;
}

void KRClassicRadar::readRoster()
{
    m_roster.clear();
    if (m_deps.readsReplicas && m_deps.readsReplicas()) {
        readReplicas();
    } else {
        readCreatures();
    }
}

double KRClassicRadar::readingAge(double now) const
{
    if (!m_hasReading) return 0.0;
    return std::clamp(now - m_readingTime, 0.0, kReadingSeconds);
}

void KRClassicRadar::readReplicas()
{
    if (!m_deps.replicas) return;
    for (const auto& [id, entity] : m_deps.replicas->entities()) {
        if (entity.dead || !entity.body || entity.kindIndex < 0 || !entity.shownOnRadar) continue;
        m_roster.push_back(entity.body->getPosition());
    }
}

void KRClassicRadar::readCreatures()
{
    if (!m_deps.creatures) return;
    for (const auto& creature : *m_deps.creatures) {
        if (!creature || creature->dead || creature->kindIndex < 0 || !creature->getConfig().radar) continue;
        m_roster.push_back(creature->position);
    }
}
