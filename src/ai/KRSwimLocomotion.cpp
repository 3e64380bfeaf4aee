#include "ai/KRSwimLocomotion.h"

#include "ai/LocomotionMotion.h"
#include "legacy/assets/V2MapFile.h"

#include <algorithm>
#include <cmath>

namespace locomotion {
namespace {

constexpr float kPitchRate = 1.8f;
constexpr float kRollRate = 1.5f;

} // namespace

KRSwimLocomotion::KRSwimLocomotion(const SwimTuning& tuning) : m_tuning(tuning) {}

KRSwimLocomotion::Extents KRSwimLocomotion::extentsOf(const CreatureLocomotionFrame& frame)
{
    if (std::max(frame.bodyTop, frame.bodyBottom) > 0.0f) {
        return {frame.bodyTop, frame.bodyBottom};
    }
    const float guess = 17.5f * std::max(frame.scale, 0.05f);
    return {guess, guess};
}

void KRSwimLocomotion::fitBody(const CreatureLocomotionFrame& frame)
{
    const Extents extents = extentsOf(frame);
    m_bodyTop = extents.top;
    m_bodyBottom = extents.bottom;
    m_surfaceY = frame.surfaceY;
    m_groundY = frame.groundY;
}

float KRSwimLocomotion::cruiseSpeed() const
{
    return std::max(m_tuning.cruiseSpeed, 0.001f);
}

float KRSwimLocomotion::requiredWaterDepth(const CreatureLocomotionFrame& frame) const
{
    const Extents extents = extentsOf(frame);
    return std::max(m_tuning.waterMinDepth, m_clearance + extents.top + extents.bottom);
}

bool KRSwimLocomotion::scrapingBed() const
{
    return !m_dying && m_waterState == WaterState::Shallow && std::fabs(m_throttle.speed) > 0.05f;
}

void KRSwimLocomotion::onPossess(CreatureLocomotionFrame& frame)
{
    if (!frame.body) return;
    fitBody(frame);
    const float lowest = m_groundY + m_bodyBottom + m_clearance - m_strandDrop;
    const float highest = m_surfaceY - m_bodyTop;
    const float offset = frame.swimHeightOffset;
    if (lowest < highest) {
        m_swimY = std::fabs(offset) > 0.001f ? std::clamp(highest + offset, lowest, highest) : (lowest + highest) / 2.0f;
    } else {
        m_swimY = lowest;
    }
    m_currentOffset = m_swimY - m_groundY;
    frame.body->setHeightOffset(m_currentOffset);
    m_throttle = SwimThrottle{};
    m_waterState = WaterState::Deep;
    m_depthFactor = 1.0f;
    m_exposure = m_harm = 0.0f;
    m_verticalSpeed = m_pitch = m_roll = m_sinkSpeed = 0.0f;
    m_possessed = true;
    m_dying = false;
}

void KRSwimLocomotion::onRelease(CreatureLocomotionFrame& frame)
{
    m_possessed = false;
    m_currentOffset = m_verticalSpeed = m_pitch = m_roll = 0.0f;
    if (!frame.body) return;
    frame.body->setHeightOffset(0.0f);
    frame.body->setPitchRollOverride(false);
    frame.body->setRoll(0.0f);
}

void KRSwimLocomotion::update(CreatureLocomotionFrame& frame)
{
    if (!motion::usable(frame)) return;
    if (!m_possessed) onPossess(frame);
    fitBody(frame);
    steer(frame);
    senseWater(frame);
    drive(frame);
    moveVertically(frame);
    float pitchTarget = 0.0f;
    if (std::fabs(m_verticalSpeed) >= 0.0001f) {
        const float bodySpeed = std::fabs(frame.body->getCurrentSpeed());
        pitchTarget = bodySpeed < 0.001f ? std::copysign(m_maxPitch, m_verticalSpeed)
                                         : std::clamp(std::atan2(m_verticalSpeed, bodySpeed), -m_maxPitch, m_maxPitch);
    }
    tilt(frame, pitchTarget, std::clamp(-2.2f * frame.bend, -0.25f, 0.25f));
    showTilt(*frame.body, m_waterState != WaterState::Stranded);
    m_currentOffset = m_swimY - m_groundY;
    chooseClip(frame);
}

void KRSwimLocomotion::steer(const CreatureLocomotionFrame& frame)
{
    if (frame.steeringHeld) return;
    const glm::vec3 look = motion::flatten(frame.body->getCurrentLookDirection(), motion::kNorth);
    const float turn = motion::turnInput(frame);
    const glm::vec3 view(frame.viewDirection[0], frame.viewDirection[1], frame.viewDirection[2]);
    glm::vec3 facing = look;
    if (std::fabs(turn) > 0.5f) {
        facing = motion::keyTurnFacing(look, turn);
    } else if ((frame.forward || frame.backward) && std::hypot(view.x, view.z) > 0.0001f) {
        facing = motion::flatten(view, look);
    }
    frame.body->SetTargetFacingDirection(facing);
}

void KRSwimLocomotion::senseWater(const CreatureLocomotionFrame& frame)
{
    const glm::vec3 position = frame.body->getPosition();
    const int tileX = static_cast<int>(position.x / frame.tileLength);
    const int tileZ = static_cast<int>(position.z / frame.tileLength);
    const float depth = m_surfaceY - m_groundY;
    if (!frame.map->hasWaterAt(tileX, tileZ) || depth <= 0.0f) {
        m_waterState = WaterState::Stranded;
        m_depthFactor = 0.12f;
        m_exposure = m_harm = 1.0f;
        return;
    }
    const float required = requiredWaterDepth(frame);
    const bool shallow = required > 0.0f && depth < required;
    m_waterState = shallow ? WaterState::Shallow : WaterState::Deep;
    m_depthFactor = shallow ? 0.35f + 0.65f * std::clamp(depth / required, 0.0f, 1.0f) : 1.0f;
    const float span = m_bodyTop + m_bodyBottom;
    if (span > 0.001f) {
        m_exposure = std::clamp((m_bodyTop + m_swimY - m_surfaceY) / span, 0.0f, 1.0f);
        m_harm = std::clamp((m_exposure - 0.25f) / 0.75f, 0.0f, 1.0f);
    } else {
        m_exposure = m_harm = 0.0f;
    }
}

void KRSwimLocomotion::drive(CreatureLocomotionFrame& frame)
{
    SwimThrottle::Input input;
    input.dt = frame.dt;
    input.forward = frame.forward;
    input.backward = frame.backward;
    input.sprint = frame.sprint;
    input.canSprint = frame.canSprint;
    input.cruiseSpeed = cruiseSpeed();
    input.sprintSpeed = std::max(input.cruiseSpeed, m_tuning.sprintSpeed);
    input.depthFactor = m_depthFactor;
    frame.burstStarted = m_throttle.step(input);
    ILocomotionBody& body = *frame.body;
    const float worldSpeed = frame.tileLength * std::fabs(m_throttle.speed);
    body.setCurrentSpeed(worldSpeed);
    body.setTargetWorldSpeed(worldSpeed);
    if (m_throttle.speed == 0.0f) return;
    const glm::vec3 heading = motion::flatten(body.getCurrentLookDirection(), motion::kNorth);
    const float direction = m_throttle.speed > 0.0f ? 1.0f : -1.0f;
    if (wayAheadBlocked(frame, heading, direction)) {
        m_throttle.speed = 0.0f;
        m_throttle.bursting = false;
        body.setCurrentSpeed(0.0f);
        return;
    }
    body.MoveTo(body.getPosition() + direction * heading * (2.0f * frame.tileLength), frame.dt);
}

// Ground ahead rising above the body's underside by more than it can swim over.
bool KRSwimLocomotion::wayAheadBlocked(const CreatureLocomotionFrame& frame, const glm::vec3& heading,
                                       float direction) const
{
    if (!frame.groundAt) return false;
    const float lookAhead = frame.tileLength * std::fabs(m_throttle.speed) * frame.dt + 0.5f * frame.tileLength;
    const float ahead = frame.groundAt(frame.body->getPosition() + direction * lookAhead * heading);
    const float underside = m_swimY - m_bodyBottom + m_strandDrop;
    return ahead - underside > std::max(0.35f * (m_bodyTop + m_bodyBottom), 0.7f * lookAhead);
}

void KRSwimLocomotion::moveVertically(const CreatureLocomotionFrame& frame)
{
    const float top = m_surfaceY - m_bodyTop;
    const float bottom = m_groundY + m_bodyBottom + m_clearance;
    const float lowest = bottom - m_strandDrop;
    const float climb = std::clamp((frame.ascend ? 1.0f : 0.0f) - (frame.descend ? 1.0f : 0.0f), -1.0f, 1.0f);
    const float wanted = frame.tileLength * cruiseSpeed() * climb * 0.55f;
    float fade = 0.0f;
    if (top > lowest) {
        const float band = std::max((top - lowest) * 0.25f, 0.001f);
        if (wanted > 0.0f) {
            fade = std::clamp((top - m_swimY) / band, 0.0f, 1.0f);
        } else if (wanted < 0.0f) {
            fade = std::clamp((m_swimY - lowest) / band, 0.0f, 1.0f);
        } else {
            fade = 1.0f;
        }
    }
    m_verticalSpeed = motion::easeToward(m_verticalSpeed, wanted * fade, 3.0f, frame.dt);
    m_strandDrop = m_waterState == WaterState::Stranded ? 0.3f * (m_bodyTop + m_bodyBottom) : 0.0f;
    m_swimY += m_verticalSpeed * frame.dt;
    const float floor = bottom - m_strandDrop;
    const bool squeezed = top <= floor;
    const float target = (squeezed || m_swimY < floor) ? floor : std::min(m_swimY, top);
    if (squeezed && m_swimY > target) {
        m_swimY = motion::easeToward(m_swimY, target, 5.0f, frame.dt);
        m_verticalSpeed = 0.0f;
    } else if (target != m_swimY) {
        m_swimY = target;
        m_verticalSpeed = 0.0f;
    }
}

void KRSwimLocomotion::tilt(const CreatureLocomotionFrame& frame, float pitchTarget, float rollTarget)
{
    m_pitch = motion::stepToward(m_pitch, pitchTarget, kPitchRate, frame.dt);
    m_roll = motion::stepToward(m_roll, rollTarget, kRollRate, frame.dt);
}

// Stranded, the body lies as the terrain tilts it.
void KRSwimLocomotion::showTilt(ILocomotionBody& body, bool overridden) const
{
    if (!overridden) {
        body.setPitchRollOverride(false);
        body.setRoll(0.0f);
        return;
    }
    body.setPitch(m_pitch);
    body.setRoll(m_roll);
    body.setPitchRollOverride(true);
}

void KRSwimLocomotion::chooseClip(CreatureLocomotionFrame& frame) const
{
    const std::string* clip = &m_tuning.cruiseClip();
    if (m_throttle.bursting) {
        clip = &m_tuning.runAnimation;
    } else if (std::fabs(m_throttle.speed) < 0.08f * cruiseSpeed()) {
        clip = &m_tuning.restAnimation;
    }
    frame.clip = clip->empty() ? m_tuning.cruiseClip() : *clip;
}

void KRSwimLocomotion::beginDeath(CreatureLocomotionFrame& frame)
{
    m_dying = true;
    m_sinkSpeed = 0.0f;
    if (frame.body) frame.body->setTargetWorldSpeed(0.0f);
}

bool KRSwimLocomotion::updateDeath(CreatureLocomotionFrame& frame)
{
    if (!frame.body || frame.dt <= 0.0f) return false;
    fitBody(frame);
    m_sinkSpeed = std::min(m_sinkSpeed + 18.0f * frame.dt, 14.0f);
    m_swimY -= m_sinkSpeed * frame.dt;
    const float bed = m_groundY + m_bodyBottom;
    const bool sinking = m_swimY > bed;
    if (!sinking) {
        m_swimY = bed;
        m_sinkSpeed = 0.0f;
    }
    tilt(frame, sinking ? -m_maxPitch : 0.0f, 0.0f);
    showTilt(*frame.body, true);
    m_currentOffset = m_swimY - m_groundY;
    frame.body->setHeightOffset(m_currentOffset);
    frame.clip = m_tuning.deathAnimation.empty() ? m_tuning.cruiseClip() : m_tuning.deathAnimation;
    return sinking;
}

} // namespace locomotion
