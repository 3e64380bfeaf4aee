#include "audio/core/KRAudioSource.h"

#include "legacy/libZQ2Sound.h"

#include <algorithm>
#include <atomic>
#include <iostream>

KRAudioSource::KRAudioSource(std::shared_ptr<libZQ2::Sound> sound, Priority priority, bool)
    : m_sound(std::move(sound)), m_priority(priority)
{
    m_valid = m_sound && !m_sound->getWaveDataInternal().empty() && m_sound->getFrequency() > 0 &&
              m_sound->getChannels() > 0;
    if (!m_valid) {
        std::cout << "[AudioSource] WARNING: sound has no data (load may have failed)." << std::endl;
    }
}

double KRAudioSource::durationSeconds() const
{
    if (!m_valid) {
        return 0.0;
    }
    return static_cast<double>(m_sound->getWaveDataInternal().size()) / m_sound->getChannels() / m_sound->getFrequency();
}

void KRAudioSource::setNoDistance(float gain)
{
    static std::atomic<bool> warned{false};
    if (gain > 1.0f) {
        if (!warned.exchange(true)) {
            std::cout << "[AudioSource] WARNING: no-distance gain " << gain << " above 1 clamped to 1" << std::endl;
        }
        gain = 1.0f;
    }
    m_noDistance = true;
    m_gain = gain;
}

void KRAudioSource::setDistanceReverb(float startDistance, float endDistance, float w0, float w1, float w2, float w3)
{
    m_reverb.startDistance = std::max(startDistance, 0.0f);
    m_reverb.endDistance = std::max(endDistance, m_reverb.startDistance + 1.0f);
    m_reverb.weights = {std::clamp(w0, 0.0f, 1.0f), std::clamp(w1, 0.0f, 1.0f), std::clamp(w2, 0.0f, 1.0f),
                        std::clamp(w3, 0.0f, 1.0f)};
    m_reverb.enabled = true;
}
