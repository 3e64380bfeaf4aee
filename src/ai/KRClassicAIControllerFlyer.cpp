// A flyer's own flight: it wanders near its home or orbits a point, rides a height wave over the
// smoothed ground (each flyer in its own phase and period), hands the frame to perching or a dive
// run when they take it, and never lands by itself.
#include "ai/KRClassicAIController.h"

#include "ai/KRCreatureVoiceProfile.h"
#include "ai/KRHeading.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kRetargetDistance = 64.0f;
constexpr float kOrbitLead = 96.0f;
constexpr float kShortestPeriod = 2.0f;
constexpr float kFlightLargestRoll = KRHeading::kPi / 6.0f;
constexpr std::int64_t kVoiceDrawAbove = 980;   // of 0..1023: 43 in 1024
constexpr int kFlapVoiceRange = 800;

float unitFromHigh24(std::uint32_t value) { return static_cast<float>(value >> 8) / 16777216.0f; }

} // namespace

const std::string& KRClassicAIController::flightClip(bool up) const
{
    const std::string& clip = up ? config.flyUpAnim : config.flyDownAnim;
    return clip.empty() ? config.walkAnim : clip;
}

std::uint32_t KRClassicAIController::flyerHash() const
{
    return static_cast<std::uint32_t>(uniqueId) * 2654435761u;
}

void KRClassicAIController::seedFlightWave(float ground)
{
    smoothedGround = ground;
    const std::uint32_t h = flyerHash();
    flyPhase = static_cast<float>((h >> 8) ^ (h >> 23)) / 16777216.0f * KRHeading::kTwoPi;
}

float KRClassicAIController::flightWave(float& cosine)
{
    const float level = std::clamp(config.flyLevelFraction, 0.0f, 0.9f);
    gliding = false;
    if (!(level > 0.0f)) {
        cosine = std::cos(flyPhase);
        return std::sin(flyPhase);
    }
    float t = flyPhase / KRHeading::kTwoPi + 0.25f;
    t -= std::floor(t);
    const float slope = (1.0f - level) / 2.0f;
    const float pi = KRHeading::kPi;
    if (t < slope) {
        cosine = std::sin(pi * t / slope);
        return -std::cos(pi * t / slope);
    }
    if (t < slope + level / 2.0f) {
        gliding = true;
        cosine = 0.0f;
        return 1.0f;
    }
    if (t < 1.0f - level / 2.0f) {
        const float falling = (t - slope - level / 2.0f) / slope;
        cosine = -std::sin(pi * falling);
        return std::cos(pi * falling);
    }
    gliding = true;
    cosine = 0.0f;
    return -1.0f;
}

void KRClassicAIController::voicePhaseClip()
{
    const std::string& clip = phase == AIPhase::FLY_UP ? config.flyUpAnim : config.flyDownAnim;
    if (clip.empty() || !model || !audioManager) return;
    const std::shared_ptr<KRAudioSource> voice = audio.voices().voice(clip);
    if (!voice) return;
    KRCreatureVoiceProfile::apply(*voice, KRCreatureVoiceProfile::voice(CreatureVoice::JUMP, config.weight, kFlapVoiceRange));
    voice->setPosition(position);
    voice->setLooped(false);
    playAudioDeferred(voice);
}

void KRClassicAIController::AnimateFlying(double now, double, float dtMs)
{
    if (!sortie.running() && AnimateFlyerPerch(now, dtMs)) return;
    advanceClipCycle(dtMs);
    if (!flyHomeSet) {
        flyHome = {position.x, position.z};
        flyHomeSet = true;
    }
    if (KRHeading::groundDistance(position, targetPlace) < kRetargetDistance) {
        SetNewTargetPlace(config.cruisingAltitude);
        const glm::vec2 fromHome = glm::vec2(targetPlace.x, targetPlace.z) - flyHome;
        const float reach = glm::length(fromHome);
        if (config.homeRadius > 0.0f && reach > config.homeRadius) {
            const glm::vec2 pulled = flyHome + fromHome / reach * config.homeRadius;
            targetPlace.x = pulled.x;
            targetPlace.z = pulled.y;
        }
    }
    if (config.orbitRadius > 0.0f) {
        const float radius = config.orbitRadius;
        const float dx = position.x - config.orbitCenter.x, dz = position.z - config.orbitCenter.y;
        const float lead = std::clamp(kOrbitLead / radius, 0.15f, 0.9f);
        const float theta = (std::fabs(dx) + std::fabs(dz) < 0.001f ? 0.0f : std::atan2(dz, dx)) +
                            (config.orbitClockwise ? lead : -lead);
        targetPlace.x = config.orbitCenter.x + radius * std::cos(theta);
        targetPlace.z = config.orbitCenter.y + radius * std::sin(theta);
    }
    tgalpha = KRHeading::wrap(std::atan2(targetPlace.x - position.x, targetPlace.z - position.z));

    const float ground = groundHeightAt(position.x, position.z);
    if (smoothedGround < 0.0f) seedFlightWave(ground);
    smoothedGround += (ground - smoothedGround) * (1.0f - std::exp(-dtMs / 2000.0f));
    smoothedGround = std::max(smoothedGround, ground);
    const std::uint32_t h = flyerHash();
    const float spread = unitFromHigh24((h ^ (h >> 15)) * 747796405u + 2891336453u);
    const float period = std::max(config.flyOscillationPeriod * (0.85f + 0.3f * spread), kShortestPeriod);
    flyPhase = std::fmod(flyPhase + KRHeading::kTwoPi / period * dtMs / 1000.0f, KRHeading::kTwoPi);
    float cosine = 0.0f;
    const float wave = flightWave(cosine);
    const float upper = config.altitudeUpperThreshold, lower = config.altitudeLowerThreshold;
    const float wanted = smoothedGround + (upper + lower) / 2.0f + wave * (upper - lower) / 2.0f;
    if (sortie.running() && AnimateFlyerSortie(now, dtMs, ground, wanted)) return;

    float height = position.y + (wanted - position.y) * (1.0f - std::exp(-dtMs / 300.0f));
    if (climbLimited) {
        const float climb = config.perch.climbOutRate * dtMs / 1000.0f;
        if (std::fabs(wanted - position.y) <= climb) climbLimited = false;
        height = std::min(height, position.y + climb);
    } else {
        height = std::max(height, ground + config.minAltitude);
    }
    position.y = height;
    beta = KRHeading::approach(beta, 0.15f * cosine, dtMs / 400.0f);

    const AIPhase flight = cosine >= 0.0f ? AIPhase::FLY_UP : AIPhase::FLY_DOWN;
    if (flight != phase) {
        phase = flight;
        if ((random.between(0, 1 << 30) & 1023) > kVoiceDrawAbove) voicePhaseClip();
    }
    float turn = 0.0f;
    steerFlyer(dtMs, turn);
    const float up = config.flyUpSpeed, down = config.flyDownSpeed;
    float wantedSpeed = phase == AIPhase::FLY_UP ? std::min(up, down) : std::max(up, down);
    if (turn > KRHeading::kPi / 2.0f) wantedSpeed *= 2.0f - 2.0f * turn / KRHeading::kPi;
    speed = KRHeading::approach(speed, wantedSpeed * config.scale, dtMs / 2024.0f);
    position.x += lookDirection.x * speed * dtMs / 32.0f;
    position.z += lookDirection.y * speed * dtMs / 32.0f;
    gamma = KRHeading::approach(gamma, std::clamp(-0.25f * turnRate, -kFlightLargestRoll, kFlightLargestRoll), dtMs / 2048.0f);
    const bool level = gliding && !config.flyLevelAnim.empty();
    setAnimation(level ? config.flyLevelAnim : flightClip(phase == AIPhase::FLY_UP), true);
}

void KRClassicAIController::steerFlyer(float dtMs, float& turn)
{
    const float difference = tgalpha - alpha;
    float d = std::fabs(difference);
    float side = difference > 0.0f ? 1.0f : -1.0f;
    if (d > KRHeading::kPi) {
        d = KRHeading::kTwoPi - d;
        side = -side;
    }
    turn = d;
    const float wantedRate = d <= 0.02f ? 0.0f : side * (0.6f + 1.2f * d);
    turnRate = KRHeading::approach(turnRate, wantedRate, config.swiftness * dtMs / 460.0f);
    if (config.bendEnabled) {
        const float wantedBend = side * std::min(d / 2.0f, KRHeading::kPi / 2.0f);
        const float rate = std::fabs(wantedBend) > std::fabs(bodyBend) ? dtMs / 800.0f : dtMs / 400.0f;
        bodyBend = KRHeading::approach(bodyBend, wantedBend, rate);
    } else {
        bodyBend = 0.0f;
    }
    const float step = turnRate * dtMs / 1024.0f;
    const bool passes = step * side > 0.0f && std::fabs(step) >= d;
    alpha = KRHeading::wrap(passes ? tgalpha : alpha + step);
    lookDirection = {std::sin(alpha), std::cos(alpha)};
}
