// Drives a possessed flyer or swimmer the way the playable creature does, over a steering test
// map: onPossess; each frame kind, spendsStamina, a fresh frame, update, then clip,
// burstStarted, isPerched, isAfloat, heightOffset; beginDeath, updateDeath; onRelease.
#pragma once
#include "LocomotionTestBody.h"
#include "SteeringFixtureMaps.h"
#include "ai/ICreatureLocomotion.h"

#include <functional>
#include <string>

namespace krtest {

struct HeldKeys {
    bool forward = false;
    bool backward = false;
    bool turnLeft = false;
    bool turnRight = false;
    bool sprint = false;
    bool ascend = false;
    bool descend = false;
    bool restrained = false;
    bool steeringHeld = false;
    bool canSprint = true;
    float bend = 0.0f;
};

// What the avatar reads back after a frame.
struct FrameReadings {
    locomotion::Kind kind = locomotion::Kind::Ground;
    bool spendsStamina = false;
    std::string clip;
    bool burstStarted = false;
    bool perched = false;
    bool afloat = false;
    float heightOffset = 0.0f;
};

class LocomotionDriver {
public:
    static constexpr float kDt = 1.0f / 60.0f;

    LocomotionDriver(locomotion::ICreatureLocomotion& locomotion, SteeringTerrain terrain, const glm::vec3& start,
                     const glm::vec3& facing = {0.0f, 0.0f, 1.0f});

    float groundAt(const glm::vec3& at) const;
    // The ground, raised to the water surface where the tile holds water.
    float surfaceAt(const glm::vec3& at) const;

    void possess();
    FrameReadings frame(const HeldKeys& keys);
    // Runs frames for this long; the check sees every frame's readings (and may stop the run by
    // returning false). Returns the frames run.
    int run(const HeldKeys& keys, float seconds, const std::function<bool(const FrameReadings&)>& check = {});
    void beginDeath();
    bool deathFrame();
    void release();

    SteeringMap map;
    LocomotionTestBody body;
    float scale = 1.0f;
    float bodyTop = 0.0f;
    float bodyBottom = 0.0f;
    float swimHeightOffset = 0.0f;
    float viewDirection[3] = {0.0f, 0.0f, 1.0f};
    double time = 100.0;
    std::string lastDeathClip;

private:
    locomotion::CreatureLocomotionFrame makeFrame(const HeldKeys& keys);

    locomotion::ICreatureLocomotion& m_locomotion;
};

} // namespace krtest
