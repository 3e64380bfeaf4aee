// The sounds a creature's model attaches to its clips: one audio source per clip name, made on
// first use and kept, or kept as none when the clip has no sound, so the model is asked once.
#pragma once
#include "audio/core/KRAudioSource.h"

#include <memory>
#include <string>
#include <unordered_map>

class V2CarFile;

class KRAnimationVoices {
public:
    // Takes the model whose clip sounds are used; a different model than before stops every
    // playing voice and forgets them all. The priority goes to sources made from now on.
    void configure(std::shared_ptr<const V2CarFile> model, KRAudioSource::Priority priority);
    // The clip's source, made on first use; none without a model, for an empty name, or for a
    // clip without a sound.
    std::shared_ptr<KRAudioSource> voice(const std::string& clipName);

private:
    std::shared_ptr<const V2CarFile> m_model;
    KRAudioSource::Priority m_priority = KRAudioSource::Low;
    std::unordered_map<std::string, std::shared_ptr<KRAudioSource>> m_voices;
};
