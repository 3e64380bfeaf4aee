// A creature body for the locomotion tests: it keeps what the locomotion sets (speeds, facing,
// held height, pitch, roll, height offset), moves toward the points it is sent to on the map's
// terrain with the remote body's speed approach and height smoothing, and refuses to leave the map.
#pragma once
#include "ai/ILocomotionBody.h"

#include <memory>

class V2MapFile;

namespace krtest {

class LocomotionTestBody : public locomotion::ILocomotionBody {
public:
    static constexpr float kAcceleration = 120.0f;   // world units per second², either way
    static constexpr float kTurnRate = 3.0f;         // radians per second

    LocomotionTestBody(std::shared_ptr<V2MapFile> map, const glm::vec3& position, const glm::vec3& facing);

    glm::vec3 getPosition() const override { return position; }
    glm::vec3 getCurrentLookDirection() const override { return facing; }
    float getCurrentSpeed() const override { return currentSpeed; }
    void setCurrentSpeed(float speed) override { currentSpeed = speed; }
    void setTargetSpeed(float tilesPerSecond) override { targetSpeed = tilesPerSecond * 16.0f; }
    void setTargetWorldSpeed(float speed) override { targetSpeed = speed; }
    void setFixedHeight(bool fixed, float worldY) override;
    void setPitchRollOverride(bool on) override { tiltOverridden = on; }
    void setPitch(float radians) override { pitch = radians; }
    void setRoll(float radians) override { roll = radians; }
    void SetTargetFacingDirection(const glm::vec3& direction) override;
    void SetFacingDirection(const glm::vec3& direction) override;
    void updateSmoothTurning(double time) override;
    void MoveTo(const glm::vec3& target, float dt) override;
    void StopMovement() override { ++stops; }
    void setPosition(const glm::vec3& place) override { position = place; }
    void snapToPosition(const glm::vec3& place) override { position = place; }
    void setHeightOffset(float offset) override { heightOffset = offset; }
    std::weak_ptr<V2CarFile> getCAR() const override { return model; }

    // The terrain under the body plus its offset, or its held height.
    float restingHeight(const glm::vec3& at) const;

    std::shared_ptr<V2MapFile> map;
    std::shared_ptr<V2CarFile> model;
    glm::vec3 position;
    glm::vec3 facing;
    glm::vec3 targetFacing;
    float currentSpeed = 0.0f;
    float targetSpeed = 0.0f;
    bool heightFixed = false;
    float fixedHeight = 0.0f;
    bool tiltOverridden = false;
    float pitch = 0.0f;
    float roll = 0.0f;
    float heightOffset = 0.0f;
    int stops = 0;
    int refusedMoves = 0;
    double lastTurnTime = -1.0;
};

} // namespace krtest
