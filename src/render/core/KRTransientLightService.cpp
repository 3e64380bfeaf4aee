#include "render/core/KRTransientLightService.h"

#include <algorithm>

void KRTransientLightService::flash(const KRLightSource& light, float duration, double now)
{
    if (!(duration > 0.0f) || !(light.intensity > 0.0f) || !(light.range > 0.0f)) return;
    if (m_flashes.size() >= kMaxFlashes) m_flashes.pop_front();
    m_flashes.push_back({light, now, duration});
}

void KRTransientLightService::update(double now)
{
    m_flashes.erase(std::remove_if(m_flashes.begin(), m_flashes.end(),
                                   [now](const Flash& flash) { return now - flash.start >= flash.duration; }),
                    m_flashes.end());
}

void KRTransientLightService::collect(double now, std::vector<KRLightSource>& lights) const
{
    for (const Flash& flash : m_flashes) {
        const double age = now - flash.start;
        if (age < 0.0 || age >= flash.duration) continue;
        const float left = 1.0f - static_cast<float>(age / flash.duration);
        KRLightSource faded = flash.light;
        faded.intensity *= left * left; // fades fast at first
        if (faded.intensity > 0.0f) lights.push_back(faded);
    }
}
