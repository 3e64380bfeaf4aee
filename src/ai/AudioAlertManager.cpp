#include "ai/AudioAlertManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include <glm/geometric.hpp>

std::atomic<std::uint64_t> AudioAlert::s_nextId{0};

namespace {

struct AlertDefaults {
    float intensity;
    float radius;
    float duration;
};

AlertDefaults alertDefaultsOf(AudioAlertType type)
{
    static constexpr AlertDefaults kByType[] = {{1.0f, 80.0f, 5.0f}, {0.3f, 8.0f, 1.2f},  {0.5f, 15.0f, 1.5f},
                                                {0.4f, 8.0f, 1.0f},  {0.6f, 15.0f, 1.5f}, {0.9f, 40.0f, 2.5f},
                                                {0.8f, 35.0f, 3.0f}, {0.6f, 25.0f, 2.0f}};
    const auto index = static_cast<std::int32_t>(type);
    if (index < 0 || index > 7) return {0.5f, 10.0f, 1.0f};
    return kByType[index];
}

} // namespace

float AudioAlert::strengthAt(const glm::vec3& listener, double now) const
{
    if (!aliveAt(now) || radius <= 0.0f || duration <= 0.0f) return 0.0f;
    const float distance = glm::distance(position, listener);
    if (distance > radius) return 0.0f;
    const float age = static_cast<float>(now - time);
    return (1.0f - age / duration) * (1.0f - distance / radius) * intensity;
}

void AudioAlertManager::triggerAlert(const glm::vec3& position, AudioAlertType type, double time, float radiusScale,
                                     float loudness)
{
    const AlertDefaults defaults = alertDefaultsOf(type);
    triggerCustomAlert(position, defaults.radius * radiusScale * loudness, std::min(defaults.intensity * loudness, 1.0f),
                       defaults.duration, type, time);
}

void AudioAlertManager::triggerCustomAlert(const glm::vec3& position, float radius, float intensity, float duration,
                                           AudioAlertType type, double time, const glm::vec3* direction)
{
    if (std::isnan(position.x) || std::isnan(position.y) || std::isnan(position.z)) {
        std::cout << "AudioAlertManager: Attempted to create alert with invalid position (NaN)\n";
        return;
    }
    if (std::isnan(radius) || std::isnan(intensity) || std::isnan(duration)) {
        std::cout << "AudioAlertManager: Attempted to create alert with invalid parameters (NaN)\n";
        return;
    }
    if (m_alerts.size() >= kMaxAlerts) m_alerts.erase(m_alerts.begin());
    AudioAlert alert;
    alert.position = position;
    alert.radius = radius * weatherFactor();
    alert.intensity = intensity;
    alert.time = time;
    alert.duration = duration;
    alert.type = type;
    alert.id = AudioAlert::s_nextId++;
    if (direction && glm::length(*direction) > 0.0001f) alert.direction = glm::normalize(*direction);
    m_alerts.push_back(alert);
}

void AudioAlertManager::update(double now)
{
    std::erase_if(m_alerts, [now](const AudioAlert& alert) { return !alert.aliveAt(now); });
}

std::vector<const AudioAlert*> AudioAlertManager::getAlertsAt(const glm::vec3& listener, double now) const
{
    std::vector<const AudioAlert*> heard;
    for (const AudioAlert& alert : m_alerts) {
        if (!alert.aliveAt(now)) continue;
        const float front = alert.speed * static_cast<float>(now - alert.time);
        if (glm::distance(alert.position, listener) <= std::min(alert.radius, front)) heard.push_back(&alert);
    }
    return heard;
}

const AudioAlert* AudioAlertManager::getStrongestAlertAt(const glm::vec3& listener, double now) const
{
    const AudioAlert* strongest = nullptr;
    float best = 0.0f;
    for (const AudioAlert& alert : m_alerts) {
        const float strength = alert.strengthAt(listener, now);
        if (strength > best) {
            best = strength;
            strongest = &alert;
        }
    }
    return strongest;
}

float AudioAlertManager::getTotalIntensityAt(const glm::vec3& listener, double now) const
{
    float total = 0.0f;
    for (const AudioAlert& alert : m_alerts) total += alert.strengthAt(listener, now);
    return std::min(total, 1.0f);
}

void AudioAlertManager::configureWeatherHearing(float reduction, float intensity)
{
    m_hearingReduction = std::clamp(reduction, 0.0f, 1.0f);
    m_weatherIntensity = std::clamp(intensity, 0.0f, 1.0f);
    std::cout << "[Audio] Weather hearing reduction configured: " << reduction << " at intensity " << intensity << "\n";
}

float AudioAlertManager::weatherFactor() const
{
    return 1.0f - m_weatherIntensity * (1.0f - m_hearingReduction);
}
