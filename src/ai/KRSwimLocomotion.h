// A possessed swimmer: keeps the body between the water bed and the surface, drives its speed
// through the throttle with bursts, steers it from the keys, tilts it with its climb and turn,
// refuses rising ground ahead, tells how exposed and stranded it is, and sinks it when it dies.
// It does not hold the body's height: it publishes a height offset above the terrain.
#pragma once
#include "ai/ICreatureLocomotion.h"
#include "ai/SwimThrottle.h"
#include "ai/SwimTuning.h"

#include <cstdint>

namespace locomotion {

class KRSwimLocomotion : public ICreatureLocomotion {
public:
    enum class WaterState : std::uint8_t { Deep = 0, Shallow = 1, Stranded = 2 };

    explicit KRSwimLocomotion(const SwimTuning& tuning);

    Kind kind() const override { return Kind::Swim; }
    void update(CreatureLocomotionFrame& frame) override;
    void onPossess(CreatureLocomotionFrame& frame) override;
    void onRelease(CreatureLocomotionFrame& frame) override;
    float requiredWaterDepth(const CreatureLocomotionFrame& frame) const override;
    float heightOffset() const override { return m_currentOffset; }
    bool isPerched() const override { return true; }
    float minViewDistance() const override { return 0.0f; }
    bool spendsStamina() const override { return true; }
    bool touchesGround() const override { return false; }
    float bodyPitch() const override { return m_pitch; }
    float bodyRoll() const override { return m_roll; }
    bool isAfloat() const override { return false; }
    bool isLanded() const override { return false; }
    float strandedHarm() const override { return m_dying ? 0.0f : m_harm; }
    bool scrapingBed() const override;
    void beginDeath(CreatureLocomotionFrame& frame) override;
    bool updateDeath(CreatureLocomotionFrame& frame) override;

    WaterState waterState() const { return m_waterState; }
    float depthFactor() const { return m_depthFactor; }
    float exposure() const { return m_exposure; }
    float swimY() const { return m_swimY; }   // height of the body's origin
    const SwimThrottle& throttle() const { return m_throttle; }

private:
    struct Extents {
        float top;
        float bottom;
    };
    static Extents extentsOf(const CreatureLocomotionFrame& frame);
    void fitBody(const CreatureLocomotionFrame& frame);
    float cruiseSpeed() const;
    void steer(const CreatureLocomotionFrame& frame);
    void senseWater(const CreatureLocomotionFrame& frame);
    void drive(CreatureLocomotionFrame& frame);
    bool wayAheadBlocked(const CreatureLocomotionFrame& frame, const glm::vec3& heading, float direction) const;
    void moveVertically(const CreatureLocomotionFrame& frame);
    void tilt(const CreatureLocomotionFrame& frame, float pitchTarget, float rollTarget);
    void showTilt(ILocomotionBody& body, bool overridden) const;
    void chooseClip(CreatureLocomotionFrame& frame) const;

    float m_surfaceY = 0.0f;
    float m_groundY = 0.0f;
    float m_bodyTop = 2.0f;
    float m_bodyBottom = 2.0f;
    float m_clearance = 1.0f;   // water kept under the body
    float m_strandDrop = 0.0f;
    float m_maxPitch = 0.38f;
    SwimThrottle m_throttle;
    WaterState m_waterState = WaterState::Deep;
    float m_depthFactor = 1.0f;
    float m_exposure = 0.0f;
    float m_harm = 0.0f;
    SwimTuning m_tuning;
    bool m_possessed = false;
    bool m_dying = false;
    float m_swimY = 0.0f;
    float m_currentOffset = 0.0f;   // m_swimY above the ground
    float m_verticalSpeed = 0.0f;
    float m_pitch = 0.0f;
    float m_roll = 0.0f;
    float m_sinkSpeed = 0.0f;
};

} // namespace locomotion
