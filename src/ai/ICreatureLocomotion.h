// What moves a possessed flyer or swimmer: it takes over the body's height, speed, facing, pitch,
// roll and clip while the player steers. The avatar builds a fresh frame for every call.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "ai/ILocomotionBody.h"

#include <glm/vec3.hpp>

class V2MapFile;
struct DinoAvatarTuning;

namespace locomotion {

enum class Kind : std::int32_t { Ground = 0, Flight = 1, Swim = 2 };

struct CreatureLocomotionFrame {
    double time = 0.0;
    float dt = 0.0f;   // every operation does nothing unless positive
    float tileLength = 16.0f;
    float viewDirection[3] = {0.0f, 0.0f, 1.0f};
    bool forward = false;
    bool backward = false;
    bool turnLeft = false;
    bool turnRight = false;
    bool sprint = false;
    bool steeringHeld = false;
    bool ascend = false;
    bool descend = false;
    bool restrained = false;   // caps fast flight at 0.7 and forbids loops
    bool canSprint = false;
    float bend = 0.0f;
    float scale = 1.0f;
    const DinoAvatarTuning* tuning = nullptr;
    V2MapFile* map = nullptr;                   // every operation does nothing without it
    ILocomotionBody* body = nullptr;   // every operation does nothing without it
    float groundY = 0.0f;
    float surfaceY = 0.0f;   // the ground, raised to the water surface over water
    std::function<float(const glm::vec3&)> groundAt;
    std::function<float(const glm::vec3&)> surfaceAt;
    float bodyTop = 0.0f;
    float bodyBottom = 0.0f;
    float swimHeightOffset = 0.0f;
    std::string clip;            // out: the clip the body plays this frame
    bool burstStarted = false;   // out: a swim burst started; the avatar takes its stamina
};

class ICreatureLocomotion {
public:
    virtual ~ICreatureLocomotion() = default;
    virtual Kind kind() const = 0;
    virtual void update(CreatureLocomotionFrame& frame) = 0;
    virtual void onPossess(CreatureLocomotionFrame& frame) = 0;
    virtual void onRelease(CreatureLocomotionFrame& frame) = 0;
    virtual float requiredWaterDepth(const CreatureLocomotionFrame& frame) const = 0;
    virtual float heightOffset() const = 0;
    virtual bool isPerched() const = 0;
    virtual float minViewDistance() const = 0;
    virtual bool spendsStamina() const = 0;
    virtual bool touchesGround() const = 0;
    virtual float bodyPitch() const = 0;   // radians
    virtual float bodyRoll() const = 0;    // radians
    virtual bool isAfloat() const = 0;
    virtual bool isLanded() const = 0;
    virtual float strandedHarm() const = 0;
    virtual bool scrapingBed() const = 0;
    virtual void beginDeath(CreatureLocomotionFrame& frame) = 0;
    // True while the death fall or sinking goes on.
    virtual bool updateDeath(CreatureLocomotionFrame& frame) = 0;
    // Stretches the interval between idle calls.
    virtual float voiceIntervalScale() const { return 1.0f; }
    // Replaces the idle calls' chance when not negative.
    virtual float voiceChanceOverride() const { return -1.0f; }
};

} // namespace locomotion
