#include "render/KRDayClock.h"

#include "config/ViewConfigs.h"
#include "render/core/KRTimeOfDayBlend.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

void KRDayClock::bind(Dependencies dependencies)
{
    m_sun = dependencies.sun;
    m_applyPreset = std::move(dependencies.applyPreset);
    m_onAdopt = std::move(dependencies.onAdopt);
}

void KRDayClock::adopt(float minutes, float elapsedSeconds, const glm::vec3& direction, double now, TimeOfDay current)
{
    // A day length that is not finite stops the cycle; an elapsed time that is not finite starts it now.
    minutesPerDay = std::isfinite(minutes) ? std::max(minutes, 0.0f) : 0.0f;
    if (minutesPerDay > 0.0f) {
        const double elapsed = std::isfinite(elapsedSeconds) ? static_cast<double>(elapsedSeconds) : 0.0;
        cycleStart = now - std::max(elapsed, 0.0);
        adoptCycle(direction, now, current);
    } else {
        cycleStart = -1.0;
        KRTimeOfDayBlend::g_position = 2.0f;
        KRTimeOfDayBlend::g_continuous = false;
        if (m_applyPreset) {
            m_applyPreset(current, true);
        }
    }
    if (m_onAdopt) {
        m_onAdopt();
    }
}

void KRDayClock::adoptCycle(const glm::vec3& direction, double now, TimeOfDay current)
{
    if (m_sun == nullptr) {
        return;
    }
    if (glm::length(direction) > 0.001f) {
        m_sun->direction = glm::normalize(direction);
    }
    if (!m_applyPreset) {
        return;
    }
    const float seconds = cycleStart < 0.0 ? 0.0f : static_cast<float>(now - cycleStart);
    const glm::vec3 sun = cycleSunDirection(m_sun->direction, seconds, minutesPerDay * 60.0f);
    const float elevation = std::asin(std::clamp(sun.y, -1.0f, 1.0f)) * 57.29578f;
    const TimeOfDay hour = cycleHourForElevation(elevation);
    if (hour != current) {
        m_applyPreset(hour, false);
    }
}

void KRDayClock::announce(const DayClockSend& send, double now)
{
    const float secondsIn = cycleStart < 0.0 ? 0.0f : static_cast<float>(now - cycleStart);
    if (send) {
        send(minutesPerDay, secondsIn, m_sun ? m_sun->direction : glm::vec3(0.0f));
    }
    announced = true;
}
