#include "ai/KRDeferredAudioQueue.h"

void KRDeferredAudioQueue::push(std::shared_ptr<KRAudioSource> source, double delay)
{
    std::lock_guard lock(m_mutex);
    m_queued.push_back({std::move(source), delay});
}

void KRDeferredAudioQueue::clear()
{
    std::lock_guard lock(m_mutex);
    m_queued.clear();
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
