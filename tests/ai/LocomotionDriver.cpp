#include "LocomotionDriver.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>

namespace krtest {

LocomotionDriver::LocomotionDriver(locomotion::ICreatureLocomotion& locomotion, SteeringTerrain terrain,
                                   const glm::vec3& start, const glm::vec3& facing)
    : map(makeSteeringMap(terrain)), body(map.map, start, facing), m_locomotion(locomotion)
{
}

float LocomotionDriver::groundAt(const glm::vec3& at) const
{
    return map.map->getInterpolatedGroundHeight(at.x, at.z);
}

float LocomotionDriver::surfaceAt(const glm::vec3& at) const
{
    const float ground = groundAt(at);
    const int tileX = static_cast<int>(at.x / kSteeringTile);
    const int tileZ = static_cast<int>(at.z / kSteeringTile);
    if (!map.map->hasWaterAt(tileX, tileZ)) return ground;
    const float bed = map.map->getHeightAt(tileX + tileZ * map.map->getWidth());
    return std::max(ground, bed + map.map->getWaterDepth(tileX, tileZ, map.rsc.get()));
}

locomotion::CreatureLocomotionFrame LocomotionDriver::makeFrame(const HeldKeys& keys)
{
    locomotion::CreatureLocomotionFrame frame;
    frame.time = time;
    frame.dt = kDt;
    frame.tileLength = kSteeringTile;
    std::copy(viewDirection, viewDirection + 3, frame.viewDirection);
    frame.forward = keys.forward;
    frame.backward = keys.backward;
    frame.turnLeft = keys.turnLeft;
    frame.turnRight = keys.turnRight;
    frame.sprint = keys.sprint;
    frame.steeringHeld = keys.steeringHeld;
    frame.ascend = keys.ascend;
    frame.descend = keys.descend;
    frame.restrained = keys.restrained;
    frame.canSprint = keys.canSprint;
    frame.bend = keys.bend;
    frame.scale = scale;
    frame.map = map.map.get();
    frame.body = &body;
    frame.groundY = groundAt(body.position);
    frame.surfaceY = surfaceAt(body.position);
    frame.groundAt = [this](const glm::vec3& at) { return groundAt(at); };
    frame.surfaceAt = [this](const glm::vec3& at) { return surfaceAt(at); };
    frame.bodyTop = bodyTop;
    frame.bodyBottom = bodyBottom;
    frame.swimHeightOffset = swimHeightOffset;
    return frame;
}

void LocomotionDriver::possess()
{
    locomotion::CreatureLocomotionFrame frame = makeFrame({});
    m_locomotion.onPossess(frame);
    body.heightOffset = m_locomotion.heightOffset();
}

FrameReadings LocomotionDriver::frame(const HeldKeys& keys)
{
    FrameReadings readings;
    readings.kind = m_locomotion.kind();
    readings.spendsStamina = m_locomotion.spendsStamina();
    locomotion::CreatureLocomotionFrame frame = makeFrame(keys);
    m_locomotion.update(frame);
    readings.clip = frame.clip;
    readings.burstStarted = frame.burstStarted;
    readings.perched = m_locomotion.isPerched();
    readings.afloat = m_locomotion.isAfloat();
    readings.heightOffset = m_locomotion.heightOffset();
    body.heightOffset = readings.heightOffset;
    time += kDt;
    return readings;
}

int LocomotionDriver::run(const HeldKeys& keys, float seconds, const std::function<bool(const FrameReadings&)>& check)
{
    const int frames = static_cast<int>(seconds / kDt + 0.5f);
    for (int i = 0; i < frames; ++i) {
        const FrameReadings readings = frame(keys);
        if (check && !check(readings)) return i + 1;
    }
    return frames;
}

void LocomotionDriver::beginDeath()
{
    locomotion::CreatureLocomotionFrame frame = makeFrame({});
    m_locomotion.beginDeath(frame);
}

bool LocomotionDriver::deathFrame()
{
    locomotion::CreatureLocomotionFrame frame = makeFrame({});
    const bool going = m_locomotion.updateDeath(frame);
    time += kDt;
    lastDeathClip = frame.clip;
    return going;
}

void LocomotionDriver::release()
{
    locomotion::CreatureLocomotionFrame frame = makeFrame({});
    m_locomotion.onRelease(frame);
}

} // namespace krtest
