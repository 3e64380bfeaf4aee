// The local hunter: movement and life states, its camera and what the input code drives.
// Here: the operations and state that the input handlers use.
#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "platform/Camera.h"
#include "player/core/KRBasePlayerController.h"

class KRDinoPlayerAvatar;

class KRLocalPlayerController : public KRBasePlayerController {
public:
    enum Stance : std::uint8_t { Standing = 0, CrouchingDown = 1, Crouched = 2, StandingUp = 3 };

    KRLocalPlayerController();
    ~KRLocalPlayerController() override = default;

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

    void lookAt(const glm::vec3& direction) override;
    Camera* getCamera() override { return &m_camera; }
    bool isAlive(double now) const override;
    bool isUnderwater() const override { return underwater; }
    bool isTreadingWater() const override { return treadingWater; }
    bool isWading() const override { return wading; }
    float getWadingDepthRatio() const override { return wadingDepthRatio; }
    bool isCrouched() const override { return stance == Crouched; }
    bool isJumping() const override { return jumping; }
    bool isWalkMode() const override { return walkMode; }
    glm::vec3 getPosition() const override { return m_camera.position; }
    glm::vec2 getWorldPosition() const override { return {m_camera.position.x, m_camera.position.z}; }
    // KRBasePlayerController::kNoWaterLevel when the hunter is not over water.
    float getCurrentWaterLevel() const override { return waterLevel; }
    float getWaterDepth() const override { return waterDepth; }
    void setPosition(const glm::vec3& position) override { m_camera.position = position; }
    void setElevation(float height) override { m_camera.position.y = height; }
    void update(double /*now*/, double /*dt*/) override {}
    std::string getControllerType() const override { return "local"; }
    // Health falls by the amount; at 0 the hunter dies, the cause kept as what killed him.
    void applyDamage(float amount, double now, const std::string& cause) override;
    bool playsCreature() const override { return possessed != nullptr; }
    // From the moment he starts to go down until he stands again.
    double getCrouchStartTime() const override;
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
    float health = 100.0f;
    std::string lastDamageCause;        // what hurt him last
    double crouchStartTime = -1.0;      // when the current crouch began; -1 standing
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
