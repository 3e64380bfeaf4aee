// The body a possessed flyer or swimmer steers: the creature's remote-player body seen through
// the operations its locomotion calls. Speeds are world units per second unless named in tiles.
#pragma once
#include <memory>

#include <glm/vec3.hpp>

class V2CarFile;

namespace locomotion {

class ILocomotionBody {
public:
    virtual ~ILocomotionBody() = default;

    virtual glm::vec3 getPosition() const = 0;
    virtual glm::vec3 getCurrentLookDirection() const = 0;   // normalised
    virtual float getCurrentSpeed() const = 0;
    virtual void setCurrentSpeed(float speed) = 0;
    virtual void setTargetSpeed(float tilesPerSecond) = 0;   // stored × the tile length
    virtual void setTargetWorldSpeed(float speed) = 0;
    // While fixed, MoveTo keeps the body at worldY instead of the terrain height.
    virtual void setFixedHeight(bool fixed, float worldY) = 0;
    // While on, the body shows the given pitch and roll instead of the terrain's tilt.
    virtual void setPitchRollOverride(bool on) = 0;
    virtual void setPitch(float radians) = 0;
    virtual void setRoll(float radians) = 0;
    virtual void SetTargetFacingDirection(const glm::vec3& direction) = 0;
    virtual void SetFacingDirection(const glm::vec3& direction) = 0;
    virtual void updateSmoothTurning(double time) = 0;
    virtual void MoveTo(const glm::vec3& target, float dt) = 0;
    virtual void StopMovement() = 0;
    virtual void setPosition(const glm::vec3& position) = 0;
    virtual void snapToPosition(const glm::vec3& position) = 0;
    virtual void setHeightOffset(float offset) = 0;
    virtual std::weak_ptr<V2CarFile> getCAR() const = 0;
};

} // namespace locomotion
