// The local hunter: movement and life states, its camera and what the input code drives.
// Here: the operations and state that the input handlers use.
#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/Camera.h"
#include "player/core/KRBasePlayerController.h"

class KRDinoPlayerAvatar;

class KRLocalPlayerController {
public:
    enum Stance : std::uint8_t { Standing = 0, CrouchingDown = 1, Crouched = 2, StandingUp = 3 };

    KRLocalPlayerController();
    virtual ~KRLocalPlayerController() = default;

    // Keyboard movement: which of forward, backward, right and left are held.
    void move(double now, double dt, bool forward, bool backward, bool right, bool left);
    // Stick movement, forward positive.
    void move(double now, double dt, const glm::vec2& stick);
    void jump(double now);
    void swimUpward(double now, double dt);
    void resetSwimSpeed();
    void dive(double now, double dt);
    void stopDiving();
    // Only from standing, not while climbing or swimming.
    void beginCrouch(double now);
    // Only when crouched.
    void beginStand(double now);
    void DBG_printLocationInformation();

    virtual void lookAt(const glm::vec3& direction);
    virtual Camera* getCamera() { return &m_camera; }
    virtual bool isAlive(double now) const;
    virtual bool isUnderwater() const { return underwater; }
    virtual bool isTreadingWater() const { return treadingWater; }
    virtual bool isWading() const { return wading; }
    virtual float getWadingDepthRatio() const { return wadingDepthRatio; }
    virtual bool isCrouched() const { return stance == Crouched; }
    virtual bool isJumping() const { return jumping; }
    virtual bool isWalkMode() const { return walkMode; }
    glm::vec3 getPosition() const { return m_camera.position; }
    glm::vec2 getWorldPosition() const { return {m_camera.position.x, m_camera.position.z}; }
    // KRBasePlayerController::kNoWaterLevel when the hunter is not over water.
    virtual float getCurrentWaterLevel() const { return waterLevel; }
    virtual float getWaterDepth() const { return waterDepth; }
    bool stanceChanging() const { return stance == CrouchingDown || stance == StandingUp; }

    glm::vec3 facing{0.0f, 0.0f, 1.0f}; // set by the game (teleport, respawn, scripted turn)
    int facingRevision = 0;             // bumped with every new facing
    KRDinoPlayerAvatar* possessed = nullptr; // the creature driven; none on foot
    double weaponLockTime = 0.0;        // weapons are blocked while this is ahead of now
    std::uint8_t stance = Standing;
    bool walkMode = false;
    bool sprintRequested = false;
    float sightsScale = 1.0f;
    bool ragdollView = false;
    glm::vec2 ragdollLookOffset{0.0f};  // horizontal and vertical degrees

    // Movement state, as the movement code keeps it.
    bool alive = true;
    bool underwater = false;
    bool treadingWater = false;
    bool wading = false;
    float wadingDepthRatio = 0.0f;
    float waterLevel = KRBasePlayerController::kNoWaterLevel;
    float waterDepth = 0.0f;
    bool jumping = false;
    bool diving = false;
    float swimSpeed = 0.0f;
    glm::vec2 moveIntent{0.0f};         // the last movement asked for: x right, y forward
    glm::vec3 lookDirection{0.0f, 0.0f, 1.0f};

private:
    Camera m_camera;
};
