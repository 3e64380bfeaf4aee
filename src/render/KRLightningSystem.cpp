#include "render/KRLightningSystem.h"

#include "platform/KRLogger.h"
#include "render/KRRenderOverrides.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float startRatio(float startLevel, float peak)
{
    return peak <= 1e-6f ? 0.0f : std::clamp(startLevel / peak, 0.0f, 1.0f);
}

float smoothFade(float w)
{
    return w * w * (3.0f - 2.0f * w);
}

KRLightningSystem::UnitRandom deviceSeededUnit()
{
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    auto unit = std::make_shared<std::uniform_real_distribution<float>>(0.0f, 1.0f);
    return [engine, unit] { return (*unit)(*engine); };
}

} // namespace

KRLightningSystem::KRLightningSystem(UnitRandom unit) : m_unit(unit ? std::move(unit) : deviceSeededUnit())
{
    m_cooldown = 5.0f + 15.0f * draw();
}

void KRLightningSystem::setInsane(bool on)
{
    if (on == m_insane) {
        return;
    }
    m_insane = on;
    if (!on) {
        krConsoleLine() << "[Lightning] Insane storm off\n";
        return;
    }
    m_cooldown = std::min(m_cooldown, 0.5f);
    krConsoleLine() << "[Lightning] Insane storm: bolts back to back, up to " << kMaxExtras << " more at once\n";
}

float KRLightningSystem::strokeEnvelope(float t, float duration, float start, float flickerHz, float flickerPhase)
{
    if (t <= 0.0f || t >= duration) {
        return 0.0f;
    }
    float v = 0.0f;
    if (t < 0.014f) {
        const float e = t / 0.014f;
        v = start + (1.0f - start) * smoothFade(e);
    } else {
        const float g = t - 0.014f;
        v = 0.45f * std::exp(-g / 0.26f) * (1.0f + 0.22f * std::sin(kTwoPi * flickerHz * g + flickerPhase)) +
            0.55f * std::exp(-g / 0.042f);
    }
    const float r = t / duration;
    if (r > 0.72f) {
        v *= 1.0f - smoothFade((r - 0.72f) / 0.28f);
    }
    return std::max(v, 0.0f);
}

float KRLightningSystem::envelopeAt(float t) const
{
    return strokeEnvelope(t, m_strokeDuration, startRatio(m_startLevel, m_peak), m_flickerHz, m_flickerPhase);
}

float KRLightningSystem::getFlashIntensity() const
{
    float brightest = flash;
    for (const ExtraBolt& extra : m_extras) {
        brightest = std::max(brightest, extra.intensity);
    }
    return brightest;
}

glm::vec3 KRLightningSystem::getBoltDirection() const
{
    glm::vec3 direction = boltDirection;
    float brightest = flash;
    for (const ExtraBolt& extra : m_extras) {
        if (extra.intensity > brightest) {
            brightest = extra.intensity;
            direction = extra.direction;
        }
    }
    return direction;
}

std::vector<KRLightningSystem::ActiveBolt> KRLightningSystem::activeBolts() const
{
    std::vector<ActiveBolt> bolts;
    if (flash > 0.001f) {
        bolts.push_back({m_boltId, boltDirection, distance, flash, m_strokeIndex});
    }
    for (const ExtraBolt& extra : m_extras) {
        if (extra.intensity > 0.001f) {
            bolts.push_back({extra.id, extra.direction, extra.distance, extra.intensity, extra.strokeIndex});
        }
    }
    return bolts;
}

void KRLightningSystem::advanceStroke(float dt)
{
    if (flash <= 0.0f) {
        return;
    }
    m_strokeTime += dt;
    flash = m_peak * envelopeAt(m_strokeTime);
    if (m_strokeTime >= m_strokeDuration) {
        flash = 0.0f;
    }
}

void KRLightningSystem::update(float dt, float rain)
{
    boltStruck = false;
    if (const std::optional<float> forced = KRRenderOverrides::forcedLightning()) {
        flash = afterglow = *forced;
        boltDirection = glm::vec3(0.5507440f, 0.7209740f, -0.4205681f);
        return;
    }
    const float decayed = afterglow * std::exp(-dt / 0.65f);
    afterglow = std::max(decayed < 0.0005f ? 0.0f : decayed, flash);
    if (!m_extras.empty()) {
        updateExtras(dt);
    }
    if (rain >= kRainThreshold && m_insane) {
        m_extraTimer -= dt;
        if (m_extraTimer <= 0.0f) {
            if (static_cast<int>(m_extras.size()) < kMaxExtras) {
                spawnExtra();
            }
            m_extraTimer = 0.08f + 0.37f * draw();
        }
    }
    afterglow = std::max(afterglow, getFlashIntensity());

    static bool thresholdLogged = false;
    if (rain >= kRainThreshold && !thresholdLogged) {
        krConsoleLine() << "[Lightning] Rain intensity crossed threshold: " << rain << ", cooldown=" << m_cooldown
                        << "s\n";
        thresholdLogged = true;
    } else if (rain < kRainThreshold) {
        thresholdLogged = false;
    }

    if (rain < kRainThreshold) {
        // A stroke that goes dark here ends its bolt: its fade can reach 0 a frame before its time is up.
        const bool lit = flash > 0.0f;
        advanceStroke(dt);
        if (lit && flash <= 0.0f) {
            m_restrikesLeft = 0;
        }
        m_cooldown = std::max(m_cooldown, 3.0f);
        return;
    }
    advanceStroke(dt);
    if (m_restrikesLeft >= 1) {
        m_restrikeTimer -= dt;
        if (m_restrikeTimer <= 0.0f) {
            --m_restrikesLeft;
            m_restrikeInProgress = true;
            triggerBolt();
            m_restrikeInProgress = false;
        }
    }
    if (flash <= 0.001f && m_restrikesLeft == 0) {
        m_cooldown -= dt;
        if (m_cooldown <= 0.0f) {
            const float chance = m_insane ? 0.95f : 0.45f + 0.4f * rain;
            m_restrikesLeft = draw() < chance ? (draw() < 0.45f ? 2 : 1) : 0;
            triggerBolt();
            m_cooldown = rollNextInterval(rain);
        }
    }
}

void KRLightningSystem::rollStroke(float& duration, float& flickerHz, float& flickerPhase)
{
    duration = 0.45f + 0.3f * draw();
    flickerHz = 9.0f + 8.0f * draw();
    flickerPhase = kTwoPi * draw();
}

void KRLightningSystem::triggerBolt()
{
    m_startLevel = flash;
    m_strokeTime = 0.0f;
    if (m_restrikeInProgress) {
        ++m_strokeIndex;
    } else {
        boltStruck = true;
        m_boltId = ++m_boltCounter;
        m_strokeIndex = 0;
    }
    rollStroke(m_strokeDuration, m_flickerHz, m_flickerPhase);
    if (m_restrikeInProgress) {
        m_peak = m_firstPeak * (0.55f + 0.3f * draw());
    } else {
        const float u = draw();
        distance = u * u;
        m_firstPeak = m_peak = 1.0f - 0.7f * distance;
    }
    flash = std::max(flash, m_peak);
    afterglow = std::max(afterglow, m_peak);
    if (m_restrikesLeft >= 1) {
        m_restrikeTimer = 0.04f + 0.16f * draw();
    }
    if (!m_restrikeInProgress) {
        boltDirection = rollDirection();
    }
    krConsoleLine() << "[Lightning] BOLT! duration=" << m_strokeDuration << " distance=" << distance
                    << " restrikes=" << m_restrikesLeft << "\n";
}

float KRLightningSystem::rollNextInterval(float rain)
{
    if (m_insane) {
        return 0.25f + 0.75f * draw();
    }
    const float s = 1.0f - std::clamp((rain - kRainThreshold) / 0.7f, 0.0f, 1.0f);
    const float lo = 4.0f + 41.0f * s;
    const float hi = 12.0f + 78.0f * s;
    return lo + draw() * (hi - lo);
}

glm::vec3 KRLightningSystem::rollDirection()
{
    const float azimuth = kTwoPi * draw();
    const float elevation = (32.0f + 36.0f * draw()) * std::numbers::pi_v<float> / 180.0f;
    return {std::cos(azimuth) * std::cos(elevation), std::sin(elevation), std::sin(azimuth) * std::cos(elevation)};
}

void KRLightningSystem::spawnExtra()
{
    ExtraBolt extra;
    extra.id = ++m_boltCounter;
    extra.direction = rollDirection();
    const float u = draw();
    extra.distance = u * u;
    extra.firstPeak = extra.peak = 1.0f - 0.7f * extra.distance;
    rollStroke(extra.duration, extra.flickerHz, extra.flickerPhase);
    extra.restrikesLeft = draw() < 0.5f ? 2 : 1;
    extra.restrikeTimer = 0.04f + 0.16f * draw();
    m_extras.push_back(extra);
}

void KRLightningSystem::updateExtras(float dt)
{
    for (ExtraBolt& extra : m_extras) {
        extra.time += dt;
        extra.intensity = extra.peak * strokeEnvelope(extra.time, extra.duration,
                                                      startRatio(extra.startLevel, extra.peak), extra.flickerHz,
                                                      extra.flickerPhase);
        if (extra.restrikesLeft <= 0) {
            continue;
        }
        extra.restrikeTimer -= dt;
        if (extra.restrikeTimer > 0.0f) {
            continue;
        }
        --extra.restrikesLeft;
        ++extra.strokeIndex;
        extra.peak = extra.firstPeak * (0.55f + 0.3f * draw());
        extra.startLevel = extra.intensity;
        extra.time = 0.0f;
        rollStroke(extra.duration, extra.flickerHz, extra.flickerPhase);
        extra.restrikeTimer = 0.04f + 0.16f * draw();
    }
    std::erase_if(m_extras, [](const ExtraBolt& e) { return e.restrikesLeft == 0 && e.time >= e.duration; });
}
