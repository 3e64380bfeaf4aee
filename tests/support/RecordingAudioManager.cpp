#include "support/RecordingAudioManager.h"

#include <utility>

namespace krtest {

void RecordingAudioManager::playDelayed(std::shared_ptr<KRAudioSource> source, double delay)
{
    std::lock_guard lock(m_mutex);
    m_played.push_back({std::move(source), delay, std::this_thread::get_id()});
    m_calls.emplace_back("playDelayed");
}

void RecordingAudioManager::stopAllAudio()
{
    std::lock_guard lock(m_mutex);
    m_calls.emplace_back("stopAllAudio");
}

void RecordingAudioManager::unbind()
{
    std::lock_guard lock(m_mutex);
    m_calls.emplace_back("unbind");
}

std::vector<RecordingAudioManager::Played> RecordingAudioManager::played() const
{
    std::lock_guard lock(m_mutex);
    return m_played;
}

std::vector<std::string> RecordingAudioManager::calls() const
{
    std::lock_guard lock(m_mutex);
    return m_calls;
}

void RecordingAudioManager::clear()
{
    std::lock_guard lock(m_mutex);
    m_played.clear();
    m_calls.clear();
}

} // namespace krtest
