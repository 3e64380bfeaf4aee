// A possessed flyer. It owns the creature's world height while the body keeps flying toward a
// point two tiles ahead at the speed it sets: cruising flight with climbs, dives, banking, the
// altitude envelope, terrain avoidance and vertical loops; landing, perching on ground or
// water with idle clips, taking off; and the death fall.
#pragma once
#include "ai/FlightTuning.h"
#include "ai/ICreatureLocomotion.h"
#include "ai/KRFlightEnvelope.h"
#include "ai/PerchTuning.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace locomotion {

enum class FlightState : std::uint8_t { Takeoff = 0, Airborne = 1, Landing = 2, Landed = 3, Falling = 4, Dead = 5 };

struct KRFlightLoop {
    enum class Exit { None = 0, Upright = 1, Inverted = 2 };
};

class KRFlightLocomotion : public ICreatureLocomotion {
public:
    KRFlightLocomotion(const FlightTuning& tuning, std::string fallbackClip);

    Kind kind() const override { return Kind::Flight; }
    void update(CreatureLocomotionFrame& frame) override;
    void onPossess(CreatureLocomotionFrame& frame) override;
    void onRelease(CreatureLocomotionFrame& frame) override;
    float requiredWaterDepth(const CreatureLocomotionFrame&) const override { return 0.0f; }
    float heightOffset() const override { return 0.0f; }
    bool isPerched() const override { return isLanded(); }
    float minViewDistance() const override { return 3000.0f; }
    bool spendsStamina() const override { return false; }   // a flyer's stamina is not metered
    bool touchesGround() const override { return isLanded() && !m_onWater; }
    float bodyPitch() const override { return m_pitch; }
    float bodyRoll() const override { return m_bank + m_rollOut; }
    bool isAfloat() const override { return isLanded() && m_onWater; }
    bool isLanded() const override { return m_state == FlightState::Landed; }
    float strandedHarm() const override { return 0.0f; }
    bool scrapingBed() const override { return false; }
    void beginDeath(CreatureLocomotionFrame& frame) override;
    bool updateDeath(CreatureLocomotionFrame& frame) override;
    float voiceIntervalScale() const override { return 4.0f; }
    float voiceChanceOverride() const override { return 0.04f; }

    // Restarts the generator that picks and ends the perched idle clips.
    void seedPerchRandom(std::uint32_t seed) { m_rngState = seed; }
    // Where the debug lines go; standard output when KR_FLIGHT_DEBUG is set, else nowhere.
    void setDebugStream(std::ostream* stream) { m_debug = stream; }
    // Whether KR_FLIGHT_DEBUG is set now (the flyer asks once per process).
    static bool debugRequested();

    const std::string& fallbackClip() const { return m_fallbackClip; }
    FlightState state() const { return m_state; }
    const KRFlightEnvelope& envelope() const { return m_envelope; }
    float ascentScale() const { return m_ascentScale; }
    float descentScale() const { return m_descentScale; }
    float altitude() const { return m_y; }   // world height
    float heightAboveSurface() const { return m_agl; }
    float verticalRate() const { return m_rate; }
    int loopSense() const { return m_loopSense; }
    float rollOut() const { return m_rollOut; }
    float cruiseSpeed() const { return m_cruise; }   // tiles per second
    float perchHeight() const { return m_landY; }
    bool onWater() const { return m_onWater; }
    // A clip's length in seconds on the body's model: 1 when missing or without frames or rate.
    static float clipSeconds(const CreatureLocomotionFrame& frame, const std::string& clip);

private:
    // Airborne flight and loops.
    float baseSpeed(const CreatureLocomotionFrame& frame) const;
    void holdWorldY(CreatureLocomotionFrame& frame, float height);
    static void releaseWorldY(CreatureLocomotionFrame& frame);
    static void showTilt(CreatureLocomotionFrame& frame, float pitch, float roll);
    static void flyAhead(CreatureLocomotionFrame& frame);
    void turnFromKeys(CreatureLocomotionFrame& frame) const;
    void cruiseStep(CreatureLocomotionFrame& frame);
    float wantedClimbRate(const CreatureLocomotionFrame& frame, float bodySpeed) const;
    void climb(CreatureLocomotionFrame& frame, float wantedRate);
    bool landingCalledFor(const CreatureLocomotionFrame& frame) const;
    void adjustCruise(CreatureLocomotionFrame& frame, float bodySpeed);
    void cruiseClip(CreatureLocomotionFrame& frame) const;
    float terrainAvoidance(const CreatureLocomotionFrame& frame, const glm::vec3& position, float speed) const;
    int loopToBegin(const CreatureLocomotionFrame& frame, float speed) const;
    KRFlightLoop::Exit turnLoop(const CreatureLocomotionFrame& frame);
    void updateLoop(CreatureLocomotionFrame& frame);
    void endLoop(CreatureLocomotionFrame& frame, KRFlightLoop::Exit exit, float speed);
    void writeCruiseDebug(const CreatureLocomotionFrame& frame, float avoidance, float bodySpeed) const;
    void writeLoopDebug(const CreatureLocomotionFrame& frame, float along, KRFlightLoop::Exit exit) const;

    // Takeoff, landing, perching and death.
    float perchSpeed(const CreatureLocomotionFrame& frame, float speed) const;
    PerchSurface surfaceBetween(float surfaceY, float groundY) const;
    float restHeight(const CreatureLocomotionFrame& frame, PerchSurface surface) const;
    void enterAirborne(CreatureLocomotionFrame& frame);
    void takeoffStep(CreatureLocomotionFrame& frame);
    void landingStep(CreatureLocomotionFrame& frame);
    void approach(CreatureLocomotionFrame& frame, float restY);
    void touchDown(CreatureLocomotionFrame& frame, PerchSurface surface, float restY);
    void perchedStep(CreatureLocomotionFrame& frame);
    bool walkOn(CreatureLocomotionFrame& frame);
    void settleOnPerch(CreatureLocomotionFrame& frame);
    void idleClipStep(CreatureLocomotionFrame& frame);
    std::string nextIdleClip(PerchSurface surface);
    std::string startIdleGroup(PerchSurface surface);
    PerchTuning::UniformDraw perchRandom();
    const std::string& deathClip() const;
    const std::string& fallClip() const;
    void strikeGround(CreatureLocomotionFrame& frame);

    KRFlightEnvelope m_envelope;
    float m_climbAngle = 0.44f;   // largest climbing path angle
    float m_diveAngle = 0.7f;     // largest diving path angle
    float m_maxBank = 0.87f;
    float m_ascentScale = 1.0f;
    float m_descentScale = 1.0f;
    FlightTuning m_tuning;
    std::string m_fallbackClip;
    FlightState m_state = FlightState::Airborne;
    PerchTuning m_perch;
    bool m_perchResolved = false;
    bool m_onWater = false;
    float m_landY = 0.0f;            // height of the takeoff, landing or perch
    float m_groundSpeed = 0.0f;      // speed while taking off, landing and perched
    float m_approachSpeed = 0.0f;    // speed when the landing began
    bool m_flaring = false;
    std::string m_idleClip;
    IdlePlayback m_idlePlayback;
    bool m_shaking = false;
    double m_idleClipEnds = 0.0;
    std::uint32_t m_rngState = 0x9E3779B9u;
    bool m_possessed = false;
    float m_smoothedSurface = -1.0f;
    float m_y = 0.0f;
    float m_agl = 0.0f;
    float m_rate = 0.0f;
    float m_pitch = 0.0f;
    float m_bank = 0.0f;
    int m_loopSense = 0;   // +1 looping upward, −1 downward
    float m_loopAngle = 0.0f;
    float m_loopSpeed = 0.0f;
    float m_rollOut = 0.0f;   // roll added after an inverted loop exit
    float m_cruise = -1.0f;   // negative until first set
    float m_fallSpeed = 0.0f;
    std::ostream* m_debug = nullptr;
};

} // namespace locomotion
