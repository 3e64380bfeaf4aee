#include "hud/KRNotificationSystem.h"

namespace {
KRNotificationSystem* g_instance = nullptr;
}

KRNotificationSystem* KRNotificationSystem::getInstance() { return g_instance; }
void KRNotificationSystem::setInstance(KRNotificationSystem* system) { g_instance = system; }

void KRNotificationSystem::addNotification(const std::string& text, int type) { m_pending.push_back({text, type}); }
