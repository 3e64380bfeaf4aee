#include "ai/KRAnimationVoices.h"

#include "legacy/assets/V2CarFile.h"

void KRAnimationVoices::configure(std::shared_ptr<const V2CarFile> model, KRAudioSource::Priority priority)
{
    if (model != m_model) {
        for (const auto& [clip, source] : m_voices) {
            if (source && source->isPlaying()) {
                source->stop();
            }
        }
        m_voices.clear();
        m_model = std::move(model);
    }
    m_priority = priority;
}

std::shared_ptr<KRAudioSource> KRAnimationVoices::voice(const std::string& clipName)
{
    const auto cached = m_voices.find(clipName);
    if (cached != m_voices.end()) {
        return cached->second;
    }
    if (!m_model || clipName.empty()) {
        return nullptr;
    }
    std::shared_ptr<KRAudioSource> source = m_model->createSoundForAnimation(clipName);
    if (source) {
        source->setPriority(m_priority);
    }
    m_voices.emplace(clipName, source);
    return source;
}
