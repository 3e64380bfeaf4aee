#include "ai/KRRaycastSnapshotFactory.h"

#include <glm/geometric.hpp>

KRRaycastSceneSnapshot KRRaycastSnapshotFactory::captureFromHit(const Capture& c)
{
    KRRaycastSceneSnapshot s;
    s.position = c.position;
    s.yaw = c.yaw;
    s.pitch = c.pitch;
    s.roll = c.roll;
    s.scale = c.scale;
    s.frameA = c.frameA;
    s.frameB = c.frameB;
    s.blend = c.blend;
    s.animationName = c.animationName;
    s.bodyBend = c.bodyBend;
    s.pitchBend = c.pitchBend;
    s.rayOrigin = c.rayOrigin;
    s.rayDirection = glm::length(c.rayDirection) > 0.0f ? glm::normalize(c.rayDirection) : c.rayDirection;
    s.maxDistance = c.maxDistance;
    s.hasHit = c.hasHit;
    s.worldHit = c.worldHit;
    s.localHit = c.localHit;
    s.normal = c.normal;
    s.distance = c.distance;
    s.faceIndex = c.faceIndex;
    s.flags = c.flags;
    s.u = c.u;
    s.v = c.v;
    s.captureTime = c.captureTime;
    s.characterName = c.characterName;
    s.entityId = c.entityId;
    return s;
}
