#include "audio/core/KRAudioSource.h"

#include "legacy/libZQ2Sound.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <iostream>
#include <mutex>

namespace {

std::mutex g_listenerMutex;
KRAudioSource::Listener g_listener;

// The unit vector along v, or fallback when v is too short to point anywhere.
glm::vec3 unitOr(const glm::vec3& v, const glm::vec3& fallback)
{
    const float length = glm::length(v);
    return length > 1e-6f ? v / length : fallback;
}

bool playableSound(const libZQ2::Sound& sound)
{
    return !sound.getWaveDataInternal().empty() && sound.getFrequency() > 0 &&
           (sound.getChannels() == 1 || sound.getChannels() == 2);
}

} // namespace

KRAudioSource::KRAudioSource(std::shared_ptr<libZQ2::Sound> sound, Priority priority, bool)
    : m_sound(std::move(sound)), m_priority(priority)
{
    m_valid = m_sound && playableSound(*m_sound);
    if (m_sound && !m_valid) {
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

const char* KRAudioSource::categoryName(Category category)
{
    switch (category) {
    case Category::Effects: return "Effects";
    case Category::Ambience: return "Ambience";
    case Category::Creatures: return "Creatures";
    case Category::Weapons: return "Weapons";
    case Category::Player: return "Player";
    case Category::Interface: return "Interface";
    }
    return "Unknown";
}

void KRAudioSource::play()
{
    if (m_valid) {
        m_playing.store(true, std::memory_order_release);
    }
}

void KRAudioSource::stop() { m_playing.store(false, std::memory_order_release); }

float KRAudioSource::cappedGain(const char* setter, float gain)
{
    static std::atomic<bool> warned{false};
    if (gain <= 1.0f) {
        return gain;
    }
    if (!warned.exchange(true)) {
        std::cout << "[Audio] " << setter << " called with gain " << gain
                  << " — the mix is tuned under a 1.0 ceiling, so values above it are a no-op (and would "
                     "flatten distance attenuation on positional sources). Clamping. Further occurrences are "
                     "not logged.\n";
    }
    return 1.0f;
}

void KRAudioSource::setGain(float gain) { m_gain = cappedGain("setGain", gain); }

void KRAudioSource::setNoDistance(float gain)
{
    m_gain = cappedGain("setNoDistance", gain);
    m_noDistance = true;
}

void KRAudioSource::setDistanceReverb(float startDistance, float endDistance, float w0, float w1, float w2, float w3)
{
    m_reverb.startDistance = std::max(startDistance, 0.0f);
    m_reverb.endDistance = std::max(endDistance, m_reverb.startDistance + 1.0f);
    m_reverb.weights = {std::clamp(w0, 0.0f, 1.0f), std::clamp(w1, 0.0f, 1.0f), std::clamp(w2, 0.0f, 1.0f),
                        std::clamp(w3, 0.0f, 1.0f)};
    m_reverb.enabled = m_reverb.weights[0] > 0.0f;
}

void KRAudioSource::setListener(const glm::vec3& position, const glm::vec3& forward, const glm::vec3& up)
{
    Listener listener;
    listener.position = position;
    listener.forward = unitOr(forward, {0.0f, 0.0f, -1.0f});
    const glm::vec3 roughUp = unitOr(up, {0.0f, 1.0f, 0.0f});
    listener.right = unitOr(glm::cross(listener.forward, roughUp), {1.0f, 0.0f, 0.0f});
    listener.up = glm::cross(listener.right, listener.forward);
    std::lock_guard lock(g_listenerMutex);
    g_listener = listener;
}

KRAudioSource::Listener KRAudioSource::getListener()
{
    std::lock_guard lock(g_listenerMutex);
    return g_listener;
}

glm::vec3 KRAudioSource::getListenerPosition() { return getListener().position; }
