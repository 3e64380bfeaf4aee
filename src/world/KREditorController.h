// The map editor's player: a free-flying camera without body, collision or life. The editor
// input handler moves and turns it; the editor panel reads its position, tile, ground height and
// speed; the tool controller casts the cursor through its camera. It starts over the middle of
// the map, 50 units above the ground there, and senses everything within 1000 units.
#pragma once
#include "platform/Camera.h"
#include "player/core/KRBasePlayerController.h"

#include <memory>
#include <string>

#include <glm/glm.hpp>

class V2MapFile;
class V2MapRscFile;

class KREditorController : public KRBasePlayerController {
public:
    static constexpr float kMoveSpeed = 200.0f;     // world units per second at speed modifier 1
    static constexpr float kStartElevation = 50.0f;
    static constexpr float kSensingRange = 1000.0f;          // sight and hearing, world units
    static constexpr float kSensedTerrainRadius = 100.0f;

    // mapWidth and mapDepth in tiles; the view settings as for the player's camera.
    KREditorController(float mapWidth, float mapDepth, float tileLength, std::shared_ptr<V2MapFile> map,
                       std::shared_ptr<V2MapRscFile> rsc, float fieldOfView, AspectRatio aspect, float nearPlane,
                       float farPlane);
    ~KREditorController() override;

    glm::vec3 getPosition() const override { return position; }
    glm::vec2 getWorldPosition() const override { return {position.x, position.z}; }
    void setPosition(const glm::vec3& newPosition) override;
    void setElevation(float height) override;
    // Stored normalised.
    void lookAt(const glm::vec3& direction) override;
    Camera* getCamera() override { return camera.get(); }
    // Only keeps the camera at the position.
    void update(double time, double dt) override;
    std::string getControllerType() const override { return "editor"; }
    void setSpeedModifier(float modifier) override { speedModifier = modifier; }
    float currentSpeed() const { return moveSpeed * speedModifier; }

    // Each takes a time step in seconds. Forward follows the full look direction (looking down
    // descends); strafing is always level.
    void moveForward(float amount);
    void strafeRight(float amount);
    void moveUp(float amount);

    // The tile under the camera, truncated toward zero and not clamped.
    int getTileX() const;
    int getTileZ() const;
    // The ground of the tile under the camera, clamped onto the map; 0 without a map.
    float getTerrainHeightAtPosition() const;

    float mapWidth, mapDepth, tileLength;
    std::unique_ptr<Camera> camera;
    float moveSpeed = kMoveSpeed;
    float speedModifier = 1.0f;
    glm::vec3 lookDirection{0.0f, 0.0f, 1.0f};
    glm::vec3 position{0.0f};

private:
    void placeCamera();
};
