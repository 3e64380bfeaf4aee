// A body seen in the world but driven from outside this machine's creature AI: another player's
// avatar, or an animated creature body that a spawner takes from the entity pool. So far it holds
// what the spawners and the pool use: its model and map, its place with the velocity derived from
// successive places, its clip with the time the clip started, its density category and speeds,
// and the steering of a scripted body: a facing it turns toward, a target speed and steps toward
// a point over the ground. It draws nothing yet.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include <optional>

#include <glm/vec3.hpp>

class KRGeometry;
class LocalAudioManager;
class V2CarFile;
class V2MapFile;
class V2MapRscFile;

class KRRemotePlayerController {
public:
    KRRemotePlayerController(std::shared_ptr<LocalAudioManager> audio, std::shared_ptr<V2CarFile> model,
                             std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> resources,
                             std::string startAnimation, std::string modelFile);
    virtual ~KRRemotePlayerController();
    KRRemotePlayerController(const KRRemotePlayerController&) = delete;
    KRRemotePlayerController& operator=(const KRRemotePlayerController&) = delete;

    // Places the body; its velocity is the step from the previous place over the clock time
    // since then (none for the first place or when no time has passed).
    virtual void setPosition(const glm::vec3& place);
    const glm::vec3& getPosition() const { return position; }
    const glm::vec3& getVelocity() const { return velocity; }
    float getCurrentSpeed() const { return currentSpeed; }

    // Readies a used body for another spawn: clip state cleared, the given clip started, motion
    // stopped. The place is kept; the next setPosition starts a fresh velocity.
    void resetForReuse(const std::string& animation);
    // Starts the clip (looped or once); the clip of the moment is left for it with a cross-fade.
    // The last two arguments are kept for the animator: a blend mode and a start time (negative:
    // now).
    virtual void setNextAnimation(const std::string& clip, bool loop, int mode, double startTime);

    // Whether a clip played once has run its length by the time (clock seconds); a looping clip
    // never finishes, an unknown one has.
    bool hasAnimationFinished(double time) const;

    // ---- steering of a scripted body ----
    static constexpr float kAcceleration = 96.0f;    // world units a second, each second
    static constexpr float kDeceleration = 192.0f;
    static constexpr float kTurnRate = 6.2831853f;   // radians a second
    static constexpr float kMostTilt = 0.61086524f;  // radians
    const glm::vec3& getCurrentLookDirection() const { return lookDirection; }
    // In tiles a second; stored in world units a second.
    void setTargetSpeed(float tilesPerSecond);
    void SetTargetFacingDirection(const glm::vec3& direction);
    void ClearTargetFacingDirection() { targetFacing.reset(); }
    void SetFacingDirection(const glm::vec3& direction);
    void lookAt(const glm::vec3& direction) { SetFacingDirection(direction); }
    // Turns the look direction toward the target facing at kTurnRate for the seconds given.
    void updateSmoothTurning(double seconds);
    // Steps toward the point for the frame: the speed eases toward the target speed, the body
    // keeps to the ground (or its fixed height) plus its height offset, and tilts with the slope.
    void MoveTo(const glm::vec3& point, double seconds);
    void StopMovement();
    void setHeightOffset(float offset) { heightOffset = offset; }
    const std::optional<glm::vec3>& movementTarget() const { return moveTarget; }

    bool fixedHeight = false;   // MoveTo keeps the body at fixedWorldHeight
    float fixedWorldHeight = 0.0f;
    float pitch = 0.0f;         // radians, from the slope MoveTo walks

    std::weak_ptr<V2CarFile> getCAR() const { return model; }
    const std::string& getModelFile() const { return modelFile; }
    const std::string& getCurrentAnimation() const { return currentAnimation; }
    bool isAnimationLooping() const { return animationLooping; }

    std::shared_ptr<KRGeometry> geometry;   // the body's model where one is drawn; null until then
    double animationStartTime = 0.0;   // clock seconds at which the current clip began
    std::uint8_t densityCategory = 0;  // the density meter category the body counts against
    float currentSpeed = 0.0f;         // world units a second
    float targetSpeed = 0.0f;          // world units a second

private:
    std::shared_ptr<LocalAudioManager> audio;
    std::shared_ptr<V2CarFile> model;
    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<V2MapRscFile> resources;
    std::string modelFile;
    std::string currentAnimation;
    bool animationLooping = true;
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    double positionTime = 0.0;
    bool placed = false;
    glm::vec3 lookDirection{0.0f, 0.0f, 1.0f};
    std::optional<glm::vec3> targetFacing;
    std::optional<glm::vec3> moveTarget;
    float heightOffset = 0.0f;
};
