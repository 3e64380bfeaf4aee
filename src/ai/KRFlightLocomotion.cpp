#include "ai/KRFlightLocomotion.h"

#include "ai/LocomotionMotion.h"
#include "legacy/KRAnimation.h"
#include "legacy/assets/V2CarFile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <numbers>

namespace locomotion {
namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr float kTurnRate = 2.5f;      // pitch and bank, radians per second
constexpr float kRollOutRate = 4.7f;   // after an inverted loop exit
constexpr float kAvoidMargin = 24.0f;  // kept above the floor over the terrain ahead

float scaleOfRate(float rate, float reference)
{
    return rate > 0.0f ? std::clamp(reference / rate, 0.25f, 4.0f) : 1.0f;
}

int exitCode(KRFlightLoop::Exit exit)
{
    return static_cast<int>(exit);
}

} // namespace

KRFlightLocomotion::KRFlightLocomotion(const FlightTuning& tuning, std::string fallbackClip)
    : m_envelope(KRFlightEnvelope::of(tuning)), m_ascentScale(scaleOfRate(tuning.ascentRate, 6.0f)),
      m_descentScale(scaleOfRate(tuning.descentRate, 16.0f)), m_tuning(tuning),
      m_fallbackClip(std::move(fallbackClip)), m_perch(tuning.perch)
{
    static const bool debugOn = debugRequested();
    if (debugOn) m_debug = &std::cout;
}

bool KRFlightLocomotion::debugRequested()
{
    return std::getenv("KR_FLIGHT_DEBUG") != nullptr;
}

float KRFlightLocomotion::baseSpeed(const CreatureLocomotionFrame& frame) const
{
    return frame.scale * m_tuning.flySpeedMultiplier * std::max(m_tuning.flyUpSpeed, m_tuning.flyDownSpeed) * 31.25f /
           std::max(frame.tileLength, 1.0f);
}

void KRFlightLocomotion::holdWorldY(CreatureLocomotionFrame& frame, float height)
{
    m_y = height;
    frame.body->setFixedHeight(true, height);
}

void KRFlightLocomotion::releaseWorldY(CreatureLocomotionFrame& frame)
{
    frame.body->setFixedHeight(false, 0.0f);
}

void KRFlightLocomotion::showTilt(CreatureLocomotionFrame& frame, float pitch, float roll)
{
    frame.body->setPitch(pitch);
    frame.body->setRoll(roll);
    frame.body->setPitchRollOverride(true);
}

void KRFlightLocomotion::flyAhead(CreatureLocomotionFrame& frame)
{
    ILocomotionBody& body = *frame.body;
    const glm::vec3 look = body.getCurrentLookDirection();
    const float length = std::sqrt(look.x * look.x + look.y * look.y + look.z * look.z);
    const glm::vec3 ahead = length > 0.0f ? look / length : motion::kNorth;
    body.MoveTo(body.getPosition() + ahead * (2.0f * frame.tileLength), frame.dt);
}

void KRFlightLocomotion::turnFromKeys(CreatureLocomotionFrame& frame) const
{
    const glm::vec3 heading = motion::flatten(frame.body->getCurrentLookDirection(), motion::kNorth);
    const float turn = motion::turnInput(frame);
    frame.body->SetTargetFacingDirection(std::fabs(turn) > 0.5f ? motion::keyTurnFacing(heading, turn) : heading);
}

void KRFlightLocomotion::onPossess(CreatureLocomotionFrame& frame)
{
    if (!frame.body || !frame.map) return;
    if (!m_perchResolved) {
        m_perchResolved = true;
        const std::weak_ptr<V2CarFile> model = frame.body->getCAR();
        m_perch.resolve([model](const std::string& clip) {
            const std::shared_ptr<V2CarFile> car = model.lock();
            return car && !car->getAnimationByName(clip).expired();
        });
    }
    m_smoothedSurface = frame.surfaceY;
    m_agl = std::max(std::min((m_envelope.lowBand + m_envelope.highBand) / 2.0f, m_envelope.ceiling), m_envelope.floor);
    holdWorldY(frame, frame.surfaceY + m_agl);
    const glm::vec3 position = frame.body->getPosition();
    frame.body->snapToPosition({position.x, m_y, position.z});
    m_rollOut = 0.0f;
    m_cruise = -1.0f;
    m_loopAngle = m_rate = m_pitch = m_bank = 0.0f;
    m_loopSense = 0;
    m_state = FlightState::Airborne;
    m_possessed = true;
    showTilt(frame, 0.0f, 0.0f);
}

void KRFlightLocomotion::onRelease(CreatureLocomotionFrame& frame)
{
    if (frame.body) {
        frame.body->setPitchRollOverride(false);
        frame.body->setRoll(0.0f);
        releaseWorldY(frame);
    }
    m_possessed = false;
}

void KRFlightLocomotion::update(CreatureLocomotionFrame& frame)
{
    if (!motion::usable(frame)) return;
    if (!m_possessed) onPossess(frame);
    switch (m_state) {
    case FlightState::Landed:
        perchedStep(frame);
        break;
    case FlightState::Landing:
        landingStep(frame);
        break;
    case FlightState::Takeoff:
        takeoffStep(frame);
        break;
    default:
        if (m_loopSense != 0) {
            updateLoop(frame);
        } else {
            cruiseStep(frame);
        }
    }
}

void KRFlightLocomotion::cruiseStep(CreatureLocomotionFrame& frame)
{
    turnFromKeys(frame);
    m_bank = motion::stepToward(m_bank, std::clamp(-2.2f * frame.bend, -m_maxBank, m_maxBank), kTurnRate, frame.dt);
    m_rollOut = motion::stepToward(m_rollOut, 0.0f, kRollOutRate, frame.dt);
    if (m_cruise < 0.0f) m_cruise = baseSpeed(frame);
    const float bodySpeed = std::max(frame.body->getCurrentSpeed(), 0.001f);
    const int sense = loopToBegin(frame, bodySpeed);
    if (sense != 0) {
        m_loopSense = sense;
        m_loopAngle = m_pitch;
        m_loopSpeed = std::hypot(bodySpeed, m_rate);
        updateLoop(frame);
        return;
    }
    m_smoothedSurface = motion::easeToward(m_smoothedSurface, frame.surfaceY, 0.5f, frame.dt);
    float wanted = wantedClimbRate(frame, bodySpeed);
    wanted *= m_envelope.authorityAt(m_y - m_smoothedSurface, wanted);
    const float avoidance = terrainAvoidance(frame, frame.body->getPosition(), bodySpeed);
    if (avoidance > 0.0f) {
        wanted = std::max(wanted, m_ascentScale * bodySpeed * std::sin(avoidance * m_climbAngle));
    }
    climb(frame, wanted);
    if (landingCalledFor(frame)) {
        m_state = FlightState::Landing;
        m_landY = m_y;
        m_groundSpeed = m_approachSpeed = std::max(frame.body->getCurrentSpeed(), 0.001f);
        m_flaring = false;
    }
    adjustCruise(frame, bodySpeed);
    frame.body->updateSmoothTurning(frame.time);
    flyAhead(frame);
    const float pitchTarget =
        bodySpeed < 0.001f ? 0.0f
                           : std::clamp(std::asin(std::clamp(m_rate / bodySpeed, -1.0f, 1.0f)), -m_diveAngle, m_climbAngle);
    m_pitch = motion::stepToward(m_pitch, pitchTarget, kTurnRate, frame.dt);
    showTilt(frame, m_pitch, m_bank + m_rollOut);
    cruiseClip(frame);
    if (m_debug) writeCruiseDebug(frame, avoidance, bodySpeed);
}

// The climb or dive the keys ask for; banking alone sinks the flyer.
float KRFlightLocomotion::wantedClimbRate(const CreatureLocomotionFrame& frame, float bodySpeed) const
{
    const float bankSink = m_maxBank > 0.0001f ? 0.3f * std::fabs(m_bank) / m_maxBank : 0.0f;
    const float input =
        std::clamp((frame.ascend ? 1.0f : 0.0f) - (frame.descend ? 1.0f : 0.0f) - bankSink, -1.0f, 1.0f);
    const bool climbing = input >= 0.0f;
    return (climbing ? m_ascentScale : m_descentScale) * bodySpeed *
           std::sin((climbing ? m_climbAngle : m_diveAngle) * input);
}

// Eases the vertical rate toward the wanted one and keeps the flyer between floor and ceiling.
void KRFlightLocomotion::climb(CreatureLocomotionFrame& frame, float wantedRate)
{
    m_rate = motion::easeToward(m_rate, wantedRate, 4.0f, frame.dt);
    float y = m_y + m_rate * frame.dt;
    const float floor = frame.surfaceY + m_envelope.floor;
    const float ceiling = m_smoothedSurface + m_envelope.ceiling;
    if (m_rate > 0.0f && y > ceiling) {
        y = std::max(ceiling, floor);
        m_rate = 0.0f;
    } else if (y < floor) {
        y = floor;
        m_rate = std::max(m_rate, 0.0f);
    }
    holdWorldY(frame, y);
    m_agl = m_y - frame.surfaceY;
}

bool KRFlightLocomotion::landingCalledFor(const CreatureLocomotionFrame& frame) const
{
    if (!m_perch.enabled() || !frame.descend || frame.ascend || m_rollOut != 0.0f) return false;
    if (m_y > frame.surfaceY + 3.0f * m_perch.flareHeight) return false;
    return m_perch.canLandOn(surfaceBetween(frame.surfaceY, frame.groundY));
}

// The cruise eases toward the speed the keys ask for, more slowly while climbing; the body flies
// faster on the way down.
void KRFlightLocomotion::adjustCruise(CreatureLocomotionFrame& frame, float bodySpeed)
{
    const float base = baseSpeed(frame);
    const float fast = std::max(base, 3.2f * base * (frame.restrained ? 0.7f : 1.0f));
    const float slow = 0.6f * base;
    const float climbShare =
        std::clamp(m_rate / std::max(m_ascentScale * bodySpeed * std::sin(m_climbAngle), 0.001f), 0.0f, 1.0f);
    const float pathSine = std::clamp(m_rate / bodySpeed, -1.0f, 1.0f);
    const float low = std::min(m_tuning.flyUpSpeed, m_tuning.flyDownSpeed);
    const float high = std::max(m_tuning.flyUpSpeed, m_tuning.flyDownSpeed);
    const float mean = std::max((low + high) / 2.0f, 0.001f);
    const float pathFactor = pathSine >= 0.0f ? 1.0f + (low / mean - 1.0f) * pathSine : 1.0f + (high / mean - 1.0f) * -pathSine;
    float wanted = base;
    float response = base < m_cruise ? 14.0f : 3.5f;
    if (frame.forward || frame.sprint) {
        wanted = fast;
        response = 3.5f;
    } else if (frame.backward) {
        wanted = slow;
        response = 2.5f;
    }
    if (std::fabs(wanted - m_cruise) < 0.0001f) {
        m_cruise = wanted;
    } else {
        const float reach = frame.dt * fast / response;
        m_cruise += std::clamp(wanted - m_cruise, -reach, reach * (1.0f - 0.5f * climbShare));
    }
    if (m_cruise > fast) m_cruise = std::max(m_cruise - frame.dt * 3.2f * base / 1.5f, fast);
    m_cruise = std::max(m_cruise, slow);
    frame.body->setTargetSpeed(std::max(pathFactor * m_cruise, slow));
}

void KRFlightLocomotion::cruiseClip(CreatureLocomotionFrame& frame) const
{
    if (frame.descend && !frame.ascend) {
        frame.clip = m_tuning.diveClip(m_fallbackClip);
    } else if (!frame.forward && !frame.backward && !frame.ascend && !m_tuning.glideAnimation.empty()) {
        frame.clip = m_tuning.glideAnimation;
    } else {
        frame.clip = m_tuning.flyAnimation.empty() ? m_fallbackClip : m_tuning.flyAnimation;
    }
}

// How urgently the terrain ahead calls for a climb: 0 … 1, from three samples along the heading.
float KRFlightLocomotion::terrainAvoidance(const CreatureLocomotionFrame& frame, const glm::vec3& position,
                                           float speed) const
{
    const glm::vec3 look = frame.body->getCurrentLookDirection();
    if (!frame.surfaceAt || std::hypot(look.x, look.z) < 0.0001f) return 0.0f;
    const glm::vec3 heading = motion::flatten(look, motion::kNorth);
    const float capacity = m_ascentScale * std::sin(m_climbAngle) * speed;
    const float times[3] = {0.5f, 1.0f, 1.5f};
    const float shares[3] = {0.25f, 0.75f, 1.25f};
    float urgency = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float surface = frame.surfaceAt(position + heading * (speed * times[i]));
        const float need = surface + m_envelope.floor + kAvoidMargin - m_y;
        if (need <= 0.0f) continue;
        const float divisor = capacity * shares[i];
        urgency = std::max(urgency, divisor <= 0.001f ? 1.0f : std::min(need / divisor, 1.0f));
    }
    return urgency;
}

int KRFlightLocomotion::loopToBegin(const CreatureLocomotionFrame& frame, float speed) const
{
    if (!frame.backward || frame.ascend == frame.descend || frame.restrained || m_rollOut != 0.0f) return 0;
    const float diameter = 2.0f * std::hypot(speed, m_rate) / 1.6f * 1.4f;
    if (frame.ascend) return m_y + diameter <= m_smoothedSurface + m_envelope.ceiling ? 1 : 0;
    float clearance = frame.surfaceY;
    const glm::vec3 look = frame.body->getCurrentLookDirection();
    if (frame.surfaceAt && std::hypot(look.x, look.z) >= 0.0001f) {
        const glm::vec3 position = frame.body->getPosition();
        const glm::vec3 half = motion::flatten(look, motion::kNorth) * (diameter / 2.0f);
        clearance = std::max({clearance, frame.surfaceAt(position), frame.surfaceAt(position + half),
                              frame.surfaceAt(position - half)});
    }
    return m_y - diameter >= clearance + m_envelope.floor + 48.0f ? -1 : 0;
}

// Turns the loop's path angle on while the keys hold it; a loop let go before the top returns
// to the cruise range, one let go past it ends inverted at the half turn.
KRFlightLoop::Exit KRFlightLocomotion::turnLoop(const CreatureLocomotionFrame& frame)
{
    const bool holding = frame.backward && frame.ascend != frame.descend && (m_loopSense > 0 ? frame.ascend : frame.descend);
    const float step = std::max(1.6f * frame.dt, 0.0f);
    const float sense = static_cast<float>(m_loopSense);
    if (sense * m_loopAngle >= kHalfTurn / 2.0f || holding) {
        const float before = sense * m_loopAngle;
        m_loopAngle += sense * step;
        if (sense * m_loopAngle >= 2.0f * kHalfTurn) {
            m_loopSense = 0;
            m_loopAngle = 0.0f;
            return KRFlightLoop::Exit::Upright;
        }
        if (!holding && before < kHalfTurn && sense * m_loopAngle >= kHalfTurn) {
            m_loopAngle = sense * kHalfTurn;
            m_loopSense = 0;
            return KRFlightLoop::Exit::Inverted;
        }
        return KRFlightLoop::Exit::None;
    }
    const float settled = std::clamp(m_loopAngle, -m_diveAngle, m_climbAngle);
    if (std::fabs(settled - m_loopAngle) <= step) {
        m_loopAngle = settled;
        m_loopSense = 0;
        return KRFlightLoop::Exit::Upright;
    }
    m_loopAngle += settled > m_loopAngle ? step : -step;
    return KRFlightLoop::Exit::None;
}

void KRFlightLocomotion::updateLoop(CreatureLocomotionFrame& frame)
{
    ILocomotionBody& body = *frame.body;
    const float base = baseSpeed(frame);
    const glm::vec3 heading = motion::flatten(body.getCurrentLookDirection(), motion::kNorth);
    body.SetTargetFacingDirection(heading);
    body.updateSmoothTurning(frame.time);
    m_bank = motion::stepToward(m_bank, 0.0f, kTurnRate, frame.dt);
    m_loopSpeed = std::clamp(m_loopSpeed - 40.0f * std::sin(m_loopAngle) * frame.dt, frame.tileLength * 0.6f * base,
                             frame.tileLength * 3.2f * base);
    KRFlightLoop::Exit exit = turnLoop(frame);
    m_rate = m_loopSpeed * std::sin(m_loopAngle);
    const float along = m_loopSpeed * std::cos(m_loopAngle);
    m_smoothedSurface = motion::easeToward(m_smoothedSurface, frame.surfaceY, 0.5f, frame.dt);
    float y = m_y + m_rate * frame.dt;
    if (exit == KRFlightLoop::Exit::None && m_rate < 0.0f && y + 0.5f * m_rate < frame.surfaceY + m_envelope.floor + kAvoidMargin) {
        m_loopSense = 0;
        exit = std::fabs(std::remainder(m_loopAngle, 2.0f * kHalfTurn)) > kHalfTurn / 2.0f ? KRFlightLoop::Exit::Inverted
                                                                                : KRFlightLoop::Exit::Upright;
    }
    holdWorldY(frame, std::max(y, frame.surfaceY + m_envelope.floor));
    m_agl = m_y - frame.surfaceY;
    body.setCurrentSpeed(std::fabs(along));
    body.setTargetWorldSpeed(std::fabs(along));
    body.MoveTo(body.getPosition() + heading * (2.0f * frame.tileLength * (along < 0.0f ? -1.0f : 1.0f)), frame.dt);
    m_pitch = std::remainder(m_loopAngle, 2.0f * kHalfTurn);
    if (exit != KRFlightLoop::Exit::None) endLoop(frame, exit, m_loopSpeed);
    showTilt(frame, m_pitch, m_bank + m_rollOut);
    const std::string& steep = m_tuning.diveAnimation.empty() ? m_tuning.glideAnimation : m_tuning.diveAnimation;
    if (std::sin(m_loopAngle) < -0.5f && !steep.empty()) {
        frame.clip = steep;
    } else {
        frame.clip = m_tuning.flyAnimation.empty() ? m_fallbackClip : m_tuning.flyAnimation;
    }
    if (m_debug) writeLoopDebug(frame, along, exit);
}

void KRFlightLocomotion::endLoop(CreatureLocomotionFrame& frame, KRFlightLoop::Exit exit, float speed)
{
    if (exit == KRFlightLoop::Exit::None) return;
    ILocomotionBody& body = *frame.body;
    const bool inverted = exit == KRFlightLoop::Exit::Inverted;
    m_pitch = std::remainder(inverted ? kHalfTurn - m_loopAngle : m_loopAngle, 2.0f * kHalfTurn);
    m_rate = std::sin(m_loopAngle) * speed;
    const glm::vec3 look = body.getCurrentLookDirection();
    if (inverted) {
        if (std::hypot(look.x, look.z) > 0.0001f) body.SetFacingDirection(-motion::flatten(look, motion::kNorth));
        m_rollOut = m_bank < 0.0f ? -kHalfTurn : kHalfTurn;
    }
    const float along = std::max(std::fabs(std::cos(m_loopAngle)) * speed, 0.0f);
    body.setCurrentSpeed(along);
    body.setTargetWorldSpeed(along);
    m_cruise = along / std::max(frame.tileLength, 1.0f);
}

void KRFlightLocomotion::writeCruiseDebug(const CreatureLocomotionFrame& frame, float avoidance, float bodySpeed) const
{
    *m_debug << "[Flight] t=" << frame.time << " y=" << m_y << " body=" << frame.body->getPosition().y
             << " surface=" << frame.surfaceY << " agl=" << m_agl << " rate=" << m_rate << " avoid=" << avoidance
             << " speed=" << bodySpeed << " bend=" << frame.bend << " bank=" << m_bank << "\n";
}

void KRFlightLocomotion::writeLoopDebug(const CreatureLocomotionFrame& frame, float along, KRFlightLoop::Exit exit) const
{
    *m_debug << "[Flight] loop t=" << frame.time << " sense=" << m_loopSense << " path=" << m_loopAngle << " y=" << m_y
             << " surface=" << frame.surfaceY << " agl=" << m_agl << " speed=" << m_loopSpeed << " along=" << along
             << " rate=" << m_rate << " exit=" << exitCode(exit) << " pitch=" << m_pitch << " rollOut=" << m_rollOut
             << "\n";
}

float KRFlightLocomotion::clipSeconds(const CreatureLocomotionFrame& frame, const std::string& clip)
{
    if (clip.empty() || !frame.body) return 1.0f;
    const std::shared_ptr<V2CarFile> model = frame.body->getCAR().lock();
    const std::shared_ptr<KRAnimation> animation = model ? model->getAnimationByName(clip).lock() : nullptr;
    if (!animation || animation->getKps() < 1 || animation->getFrameCount() < 1) return 1.0f;
    return std::max(static_cast<float>(animation->getFrameCount()) / static_cast<float>(animation->getKps()), 0.05f);
}

} // namespace locomotion
