// The abstract player controller: the local hunter, the bodies driven from outside and the map
// editor's free camera all derive from it. It holds the map and map-resource handles every
// controller needs and the ranges of its senses; position, camera and life belong to the derived
// controllers. Every query has a neutral answer here (alive, dry, standing, not remote), so a
// controller overrides only what it models.
#pragma once
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

class Camera;
class ICapsuleCollision;
class KRStaticObjectManager;
class V2MapFile;
class V2MapRscFile;

class KRBasePlayerController {
public:
    static constexpr float kDefaultSightRange = 60.0f;      // world units
    static constexpr float kDefaultHearingRange = 80.0f;    // world units at loudness 1
    static constexpr float kDefaultTerrainRadius = 20.0f;   // world units whose map cells are learnt
    static constexpr float kNoWaterLevel = std::numeric_limits<float>::lowest();
    static constexpr float kDefaultPlayerHeight = 10.0f;

    // Either handle may be empty.
    KRBasePlayerController(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> mapResources);
    virtual ~KRBasePlayerController();
    KRBasePlayerController(const KRBasePlayerController&) = delete;
    KRBasePlayerController& operator=(const KRBasePlayerController&) = delete;

    virtual void rebindMap(std::shared_ptr<V2MapFile> newMap, std::shared_ptr<V2MapRscFile> newMapResources);
    virtual glm::vec3 getPosition() const = 0;
    virtual glm::vec2 getWorldPosition() const = 0;
    virtual void setPosition(const glm::vec3& position) = 0;
    virtual void setElevation(float height) = 0;
    // A direction, not a target point.
    virtual void lookAt(const glm::vec3& direction) = 0;
    virtual Camera* getCamera() = 0;
    virtual void update(double now, double dt) = 0;
    virtual std::string getControllerType() const = 0;
    virtual bool isRemoteController() const { return false; }
    virtual void processRemoteCommand(const std::string& /*name*/, const std::vector<float>& /*arguments*/) {}
    virtual bool isAlive(double /*now*/) const { return true; }
    virtual bool isDead() const { return false; }
    virtual bool isUnderwater() const { return false; }
    // True when a death in water gives the terrain a focus point and radius; the outputs are
    // left alone otherwise.
    virtual bool deathWaterFocus(glm::vec3& /*point*/, float& /*radius*/) const { return false; }
    virtual void setSeaState(float /*waveAmplitude*/, float /*swellAmplitude*/, double /*time*/) {}
    virtual bool isTreadingWater() const { return false; }
    virtual bool isWading() const { return false; }
    virtual bool isInWater() const { return false; }
    virtual bool isCrouched() const { return false; }
    virtual bool isJumping() const { return false; }
    virtual bool isWalkMode() const { return false; }
    virtual bool isInAIReachableArea() const { return true; }
    virtual float getWadingDepthRatio() const { return 0.0f; }
    // kNoWaterLevel when the controller is not over water.
    virtual float getCurrentWaterLevel() const { return kNoWaterLevel; }
    virtual float getWaterDepth() const { return 0.0f; }
    virtual float getCurrentSpeed() const { return 0.0f; }
    virtual float getPlayerHeight() const { return kDefaultPlayerHeight; }
    virtual float getRespawnCountdown(double /*now*/) const { return 0.0f; }
    virtual void kill(double /*now*/) {}
    // A controller without a body destroys the capsule it is given.
    virtual void setCapsuleCollision(std::unique_ptr<ICapsuleCollision> capsule);
    virtual void setStaticObjectManager(KRStaticObjectManager* /*manager*/) {}
    virtual void setSpeedModifier(float /*modifier*/) {}
    // What creatures do to the player: hurt him (the cause names the blow, "bitten" or "crushed"),
    // whether he wears a creature (creatures leave such a player alone), and the time his current
    // crouch began (-1 when he is not crouching).
    virtual void applyDamage(float /*amount*/, double /*now*/, const std::string& /*cause*/) {}
    virtual bool playsCreature() const { return false; }
    virtual double getCrouchStartTime() const { return -1.0; }

    // Omniscient senses ignore ranges and answer every line-of-sight test with true.
    void setSensoryCapabilities(float sightRange, float hearingRange, float terrainRadius, bool omniscient);
    float getSightRange() const { return m_sightRange; }
    float getHearingRange() const { return m_hearingRange; }
    float getTerrainRadius() const { return m_terrainRadius; }
    bool isOmniscient() const { return m_omniscient; }

    const std::shared_ptr<V2MapFile>& getMap() const { return m_map; }
    const std::shared_ptr<V2MapRscFile>& getMapResources() const { return m_mapResources; }

private:
    std::shared_ptr<V2MapFile> m_map;
    std::shared_ptr<V2MapRscFile> m_mapResources;
    float m_sightRange = kDefaultSightRange;
    float m_hearingRange = kDefaultHearingRange;
    float m_terrainRadius = kDefaultTerrainRadius;
    bool m_omniscient = false;
};
