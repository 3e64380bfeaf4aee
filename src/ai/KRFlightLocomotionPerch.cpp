// The flyer on and near its perch: taking off, landing, walking or paddling about with idle
// clips, and the death fall.
#include "ai/KRFlightLocomotion.h"

#include "ai/LocomotionMotion.h"

#include <algorithm>
#include <cmath>

namespace locomotion {
namespace {

constexpr float kPerchTurnRate = 2.5f;
constexpr float kFallRollOutRate = 4.7f;
constexpr float kSixteenth = 0.0625f;

} // namespace

float KRFlightLocomotion::perchSpeed(const CreatureLocomotionFrame& frame, float speed) const
{
    return speed * m_tuning.flySpeedMultiplier * frame.scale * 31.25f / std::max(frame.tileLength, 1.0f);
}

PerchSurface KRFlightLocomotion::surfaceBetween(float surfaceY, float groundY) const
{
    return surfaceY - groundY > m_perch.minWaterDepth ? PerchSurface::Water : PerchSurface::Ground;
}

// Where the flyer rests: on the ground, or floating its float depth under the water surface.
float KRFlightLocomotion::restHeight(const CreatureLocomotionFrame& frame, PerchSurface surface) const
{
    if (surface == PerchSurface::Water) return frame.surfaceY - m_perch.floatDepth * kSixteenth * frame.scale;
    return frame.surfaceY;
}

void KRFlightLocomotion::enterAirborne(CreatureLocomotionFrame& frame)
{
    m_state = FlightState::Airborne;
    m_smoothedSurface = frame.surfaceY;
    holdWorldY(frame, std::max(m_landY, frame.surfaceY + m_envelope.floor));
    m_agl = m_y - frame.surfaceY;
    m_rate = 0.0f;
    m_cruise = std::max(m_groundSpeed, 0.6f * baseSpeed(frame));
    m_idleClip.clear();
    m_shaking = false;
    m_idlePlayback = IdlePlayback{};
    m_flaring = false;
    frame.body->setPitch(m_pitch);
    frame.body->setPitchRollOverride(true);
}

void KRFlightLocomotion::takeoffStep(CreatureLocomotionFrame& frame)
{
    turnFromKeys(frame);
    m_landY = std::max(m_landY + 12.5f * frame.dt, frame.groundY);
    m_groundSpeed = motion::easeToward(m_groundSpeed, perchSpeed(frame, m_perch.takeoffSpeed), 3.0f, frame.dt);
    m_pitch = motion::stepToward(m_pitch, 0.25f, kPerchTurnRate, frame.dt);
    m_bank = motion::stepToward(m_bank, 0.0f, kPerchTurnRate, frame.dt);
    frame.body->setTargetSpeed(m_groundSpeed);
    frame.body->updateSmoothTurning(frame.time);
    holdWorldY(frame, m_landY);
    flyAhead(frame);
    showTilt(frame, m_pitch, m_bank);
    frame.clip = m_perch.takeoffAnim;
    if (m_landY >= frame.surfaceY + m_perch.flareHeight) enterAirborne(frame);
}

void KRFlightLocomotion::landingStep(CreatureLocomotionFrame& frame)
{
    const PerchSurface surface = surfaceBetween(frame.surfaceY, frame.groundY);
    const float restY = restHeight(frame, surface);
    if (frame.ascend && !frame.descend) {
        m_flaring = false;
        m_state = FlightState::Takeoff;
        takeoffStep(frame);
        return;
    }
    if (m_flaring) {
        m_landY = std::max(m_landY - 62.5f * frame.dt, restY);
        frame.body->StopMovement();
        holdWorldY(frame, m_landY);
        const glm::vec3 position = frame.body->getPosition();
        frame.body->setPosition({position.x, m_landY, position.z});
    } else {
        if (!m_perch.canLandOn(surface) || m_landY > frame.surfaceY + 4.5f * m_perch.flareHeight) {
            enterAirborne(frame);
            return;
        }
        approach(frame, restY);
    }
    m_pitch = motion::stepToward(m_pitch, 0.15f, kPerchTurnRate, frame.dt);
    m_bank = motion::stepToward(m_bank, 0.0f, kPerchTurnRate, frame.dt);
    showTilt(frame, m_pitch, m_bank);
    frame.clip = m_perch.landAnim;
    if (m_landY <= restY + m_perch.touchdownHeight) touchDown(frame, surface, restY);
}

// Glides down toward the rest height, slowing with the height left, and flares once slow.
void KRFlightLocomotion::approach(CreatureLocomotionFrame& frame, float restY)
{
    ILocomotionBody& body = *frame.body;
    const float landSpeed = perchSpeed(frame, m_perch.landSpeed);
    const float flareSpeed = std::max(2.0f * landSpeed, 0.35f * baseSpeed(frame));
    turnFromKeys(frame);
    m_landY = std::max(m_landY - 15.625f * frame.dt, restY);
    const float heightShare =
        std::clamp((m_landY - frame.surfaceY) / std::max(3.0f * m_perch.flareHeight, 0.001f), 0.0f, 1.0f);
    const float wanted = landSpeed + (std::max(m_approachSpeed, landSpeed) - landSpeed) * heightShare;
    m_groundSpeed = std::min(motion::easeToward(m_groundSpeed, wanted, 4.0f, frame.dt), m_groundSpeed);
    body.setCurrentSpeed(std::max(m_groundSpeed, 0.0f));
    body.setTargetWorldSpeed(std::max(m_groundSpeed, 0.0f));
    body.updateSmoothTurning(frame.time);
    holdWorldY(frame, m_landY);
    flyAhead(frame);
    if (m_groundSpeed <= flareSpeed) {
        m_flaring = true;
        m_groundSpeed = 0.0f;
        body.StopMovement();
    }
}

void KRFlightLocomotion::touchDown(CreatureLocomotionFrame& frame, PerchSurface surface, float restY)
{
    m_state = FlightState::Landed;
    m_flaring = false;
    m_groundSpeed = 0.0f;
    frame.body->StopMovement();
    m_onWater = surface == PerchSurface::Water;
    m_landY = restY;
    if (m_onWater) {
        holdWorldY(frame, restY);
    } else {
        releaseWorldY(frame);
    }
    m_pitch = m_bank = 0.0f;
    frame.body->setPitchRollOverride(false);
    frame.body->setRoll(0.0f);
    m_idlePlayback = IdlePlayback{};
    m_shaking = !m_perch.shakeClip(surface).empty();
    m_idleClip = m_shaking ? m_perch.shakeClip(surface) : startIdleGroup(surface);
    m_idleClipEnds = frame.time + clipSeconds(frame, m_idleClip);
    frame.clip = m_idleClip;
}

void KRFlightLocomotion::perchedStep(CreatureLocomotionFrame& frame)
{
    if (frame.ascend && !frame.descend) {
        m_state = FlightState::Takeoff;
        m_idleClip.clear();
        takeoffStep(frame);
        return;
    }
    turnFromKeys(frame);
    const PerchSurface under = surfaceBetween(frame.surfaceY, frame.groundY);
    if ((under == PerchSurface::Water) != m_onWater && m_perch.canLandOn(under)) {
        m_onWater = under == PerchSurface::Water;
        m_idleClip.clear();
        m_idlePlayback = IdlePlayback{};
    }
    const PerchSurface surface = m_onWater ? PerchSurface::Water : PerchSurface::Ground;
    const bool moving = !m_perch.moveClip(surface).empty() && (frame.forward || frame.sprint);
    const float wanted = moving ? perchSpeed(frame, m_onWater ? m_perch.swimSpeed : m_perch.walkSpeed) : 0.0f;
    m_groundSpeed = motion::easeToward(m_groundSpeed, wanted, 3.0f, frame.dt);
    if (m_groundSpeed < 0.001f) m_groundSpeed = 0.0f;
    if (!walkOn(frame)) return;
    settleOnPerch(frame);
    if (m_groundSpeed > 0.0f && !m_perch.moveClip(surface).empty()) {
        m_idleClip.clear();
        m_idlePlayback.group = -1;
        frame.clip = m_perch.moveClip(surface);
        return;
    }
    idleClipStep(frame);
}

// Moves the perched flyer on; false when it walked off an edge and is flying again.
bool KRFlightLocomotion::walkOn(CreatureLocomotionFrame& frame)
{
    ILocomotionBody& body = *frame.body;
    if (m_groundSpeed > 0.0f) {
        const glm::vec3 probe = body.getPosition() + motion::flatten(body.getCurrentLookDirection(), motion::kNorth) * frame.tileLength;
        const float groundAhead = frame.groundAt ? frame.groundAt(probe) : frame.groundY;
        const float surfaceAhead = frame.surfaceAt ? frame.surfaceAt(probe) : frame.surfaceY;
        if (surfaceAhead < m_landY - m_perch.flareHeight) {
            m_groundSpeed = std::max(m_groundSpeed, 0.6f * baseSpeed(frame));
            enterAirborne(frame);
            return false;
        }
        if (!m_perch.canLandOn(surfaceBetween(surfaceAhead, groundAhead))) m_groundSpeed = 0.0f;
    }
    body.setTargetSpeed(m_groundSpeed);
    body.updateSmoothTurning(frame.time);
    if (m_groundSpeed > 0.0f) {
        body.MoveTo(body.getPosition() + body.getCurrentLookDirection() * (2.0f * frame.tileLength), frame.dt);
    } else {
        body.StopMovement();
    }
    return true;
}

// Floats at its depth on water; on ground the body follows the terrain.
void KRFlightLocomotion::settleOnPerch(CreatureLocomotionFrame& frame)
{
    if (m_onWater) {
        holdWorldY(frame, restHeight(frame, PerchSurface::Water));
        m_landY = m_y;
    } else {
        releaseWorldY(frame);
        m_landY = frame.groundY;
    }
    frame.body->setPitchRollOverride(false);
    frame.body->setRoll(0.0f);
}

void KRFlightLocomotion::idleClipStep(CreatureLocomotionFrame& frame)
{
    if (m_idleClip.empty() || frame.time >= m_idleClipEnds) {
        m_idleClip = nextIdleClip(m_onWater ? PerchSurface::Water : PerchSurface::Ground);
        m_idleClipEnds = frame.time + clipSeconds(frame, m_idleClip);
    }
    frame.clip = m_idleClip;
}

// After a shake the playing group goes on; a group plays its clips in order and, where it may
// end, ends by chance; with no group playing a new one starts.
std::string KRFlightLocomotion::nextIdleClip(PerchSurface surface)
{
    const std::vector<IdleGroup>& groups = m_perch.groupsOf(surface);
    IdlePlayback& playback = m_idlePlayback;
    const bool playing = playback.group >= 0 && playback.group < static_cast<int>(groups.size());
    if (m_shaking) {
        m_shaking = false;
    } else if (playing) {
        const IdleGroup& group = groups[playback.group];
        const bool hasNext = playback.clip + 1 < static_cast<int>(group.anims.size());
        if (hasNext && !group.randomEnding) {
            ++playback.clip;
        } else if (perchRandom()() < group.endChance) {
            playback.previous = playback.group;
            playback.group = -1;
        } else {
            playback.clip = hasNext ? playback.clip + 1 : 0;
        }
    }
    if (playback.group < 0 || playback.group >= static_cast<int>(groups.size())) return startIdleGroup(surface);
    return m_perch.idleClip(surface, playback);
}

// Starts an idle group at a clip inside it; the move clip when no group starts.
std::string KRFlightLocomotion::startIdleGroup(PerchSurface surface)
{
    m_perch.startIdle(surface, m_idlePlayback, perchRandom(), true);
    const std::vector<IdleGroup>& groups = m_perch.groupsOf(surface);
    if (m_idlePlayback.group >= 0 && m_idlePlayback.group < static_cast<int>(groups.size())) {
        const int last = static_cast<int>(groups[m_idlePlayback.group].anims.size()) - 1;
        m_idlePlayback.clip = std::clamp(m_idlePlayback.clip, 0, std::max(last, 0));
    }
    const std::string clip = m_perch.idleClip(surface, m_idlePlayback);
    return clip.empty() ? m_perch.moveClip(surface) : clip;
}

PerchTuning::UniformDraw KRFlightLocomotion::perchRandom()
{
    return [this] {
        m_rngState = m_rngState * 1664525u + 1013904223u;
        return static_cast<float>(m_rngState >> 8) * (1.0f / 16777216.0f);
    };
}

const std::string& KRFlightLocomotion::fallClip() const
{
    for (const std::string* clip : {&m_tuning.fallAnimation, &m_tuning.diveAnimation, &m_tuning.glideAnimation,
                                    &m_tuning.flyAnimation}) {
        if (!clip->empty()) return *clip;
    }
    return m_fallbackClip;
}

const std::string& KRFlightLocomotion::deathClip() const
{
    return m_tuning.deathAnimation.empty() ? fallClip() : m_tuning.deathAnimation;
}

void KRFlightLocomotion::beginDeath(CreatureLocomotionFrame& frame)
{
    if (m_state == FlightState::Falling || m_state == FlightState::Dead) return;
    if (m_state == FlightState::Landed) {
        m_state = FlightState::Dead;
        m_groundSpeed = 0.0f;
        if (frame.body) frame.body->setTargetSpeed(0.0f);
        return;
    }
    if (m_state == FlightState::Takeoff || m_state == FlightState::Landing) m_y = m_landY;
    if (m_loopSense != 0 && frame.body) {
        m_loopSense = 0;
        const bool overTheTop = std::fabs(std::remainder(m_loopAngle, 2.0f * std::numbers::pi_v<float>)) >
                                std::numbers::pi_v<float> / 2.0f;
        endLoop(frame, overTheTop ? KRFlightLoop::Exit::Inverted : KRFlightLoop::Exit::Upright, m_loopSpeed);
    }
    m_state = FlightState::Falling;
    m_fallSpeed = 0.0f;
    if (frame.body) m_cruise = std::max(m_cruise, 0.0f);
}

bool KRFlightLocomotion::updateDeath(CreatureLocomotionFrame& frame)
{
    if (!frame.body || frame.dt <= 0.0f) return false;
    if (m_state != FlightState::Falling) {
        frame.clip = deathClip();
        return false;
    }
    ILocomotionBody& body = *frame.body;
    m_fallSpeed = std::min(m_fallSpeed + 200.0f * frame.dt, 130.0f);
    holdWorldY(frame, std::max(m_y - m_fallSpeed * frame.dt, frame.groundY));
    m_agl = m_y - frame.groundY;
    m_cruise = std::max((1.0f - 0.5f * frame.dt) * m_cruise, 0.0f);
    m_pitch = motion::stepToward(m_pitch, -0.5f, kPerchTurnRate, frame.dt);
    m_bank = motion::stepToward(m_bank, 0.0f, kPerchTurnRate, frame.dt);
    m_rollOut = motion::stepToward(m_rollOut, 0.0f, kFallRollOutRate, frame.dt);
    showTilt(frame, m_pitch, m_bank + m_rollOut);
    const glm::vec3 look = body.getCurrentLookDirection();
    if (std::hypot(look.x, look.z) > 0.0001f) {
        const float heading = std::atan2(look.x, look.z) + 0.3f * frame.dt;
        body.SetTargetFacingDirection({std::sin(heading), 0.0f, std::cos(heading)});
        body.updateSmoothTurning(frame.time);
    }
    body.setTargetSpeed(m_cruise);
    flyAhead(frame);
    if (frame.groundY >= m_y) {
        strikeGround(frame);
        return false;
    }
    frame.clip = fallClip();
    return true;
}

void KRFlightLocomotion::strikeGround(CreatureLocomotionFrame& frame)
{
    m_agl = 0.0f;
    m_fallSpeed = 0.0f;
    m_state = FlightState::Dead;
    releaseWorldY(frame);
    m_pitch = m_bank = m_rollOut = 0.0f;
    frame.body->setPitchRollOverride(false);
    frame.body->setRoll(0.0f);
    frame.body->setTargetSpeed(0.0f);
    frame.clip = deathClip();
}

} // namespace locomotion
