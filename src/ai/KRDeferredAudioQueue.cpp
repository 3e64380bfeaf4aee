#include "ai/KRDeferredAudioQueue.h"

#include "audio/LocalAudioManager.h"

void KRDeferredAudioQueue::push(std::shared_ptr<KRAudioSource> source, double delay)
{
    std::lock_guard lock(m_mutex);
    m_queued.push_back({std::move(source), delay});
}

void KRDeferredAudioQueue::pushAlert(AlertCommand alert)
{
    std::lock_guard lock(m_mutex);
    m_alerts.push_back(std::move(alert));
}

void KRDeferredAudioQueue::flush(LocalAudioManager* manager)
{
    raiseAlerts();
    if (manager == nullptr) {
        return;
    }
    takeQueued();
    for (AudioCommand& command : m_flushing) {
        manager->playDelayed(std::move(command.source), command.delay);
    }
    m_flushing.clear();
}

void KRDeferredAudioQueue::raiseAlerts()
{
    std::vector<AlertCommand> alerts;
    {
        std::lock_guard lock(m_mutex);
        alerts.swap(m_alerts);
    }
    for (const AlertCommand& alert : alerts) {
        if (alert.alerts) {
            alert.alerts->triggerCustomAlert(alert.position, alert.radius, alert.intensity, alert.duration, alert.type,
                                             alert.time);
        }
    }
}

void KRDeferredAudioQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
    m_alerts.clear();
}

void KRDeferredAudioQueue::takeQueued()
{
    std::lock_guard lock(m_mutex);
    m_flushing.swap(m_queued);
}

KRDeferredAudioQueue& getAIDeferredAudioQueue()
{
    static KRDeferredAudioQueue queue;
    return queue;
}

void clearAIDeferredAudioQueue()
{
    getAIDeferredAudioQueue().clear();
}
