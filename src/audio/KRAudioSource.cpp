#include "audio/KRAudioSource.h"

#include "legacy/libZQ2Sound.h"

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
