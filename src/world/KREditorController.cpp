#include "world/KREditorController.h"

#include "legacy/assets/V2MapFile.h"

#include <algorithm>

KREditorController::KREditorController(float mapWidth, float mapDepth, float tileLength,
                                       std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc,
                                       float fieldOfView, AspectRatio aspect, float nearPlane, float farPlane)
    : KRBasePlayerController(std::move(map), std::move(rsc)), mapWidth(mapWidth), mapDepth(mapDepth),
      tileLength(tileLength)
{
    const float ground =
        getMap() ? getMap()->getPlaceGroundHeight(static_cast<int>(mapWidth / 2), static_cast<int>(mapDepth / 2)) : 0.0f;
    position = {mapWidth * tileLength / 2.0f, ground + kStartElevation, mapDepth * tileLength / 2.0f};
    camera = std::make_unique<Camera>(position, fieldOfView, aspect, nearPlane, farPlane);
    setSensoryCapabilities(kSensingRange, kSensingRange, kSensedTerrainRadius, true);
}

KREditorController::~KREditorController() = default;

void KREditorController::placeCamera()
{
    if (camera) camera->SetPos(position);
}

void KREditorController::setPosition(const glm::vec3& newPosition)
{
    position = newPosition;
    placeCamera();
}

void KREditorController::setElevation(float height)
{
    position.y = height;
    placeCamera();
}

void KREditorController::lookAt(const glm::vec3& direction)
{
    lookDirection = glm::normalize(direction);
    if (camera) camera->SetLookAt(lookDirection);
}

void KREditorController::update(double, double)
{
    placeCamera();
}

void KREditorController::moveForward(float amount)
{
    position += lookDirection * amount * currentSpeed();
    placeCamera();
}

void KREditorController::strafeRight(float amount)
{
    const glm::vec3 right = glm::normalize(glm::cross(lookDirection, glm::vec3(0.0f, 1.0f, 0.0f)));
    position += right * amount * currentSpeed();
    placeCamera();
}

void KREditorController::moveUp(float amount)
{
    position.y += amount * currentSpeed();
    placeCamera();
}

int KREditorController::getTileX() const
{
    return static_cast<int>(position.x / tileLength);
}

int KREditorController::getTileZ() const
{
    return static_cast<int>(position.z / tileLength);
}

float KREditorController::getTerrainHeightAtPosition() const
{
    if (!getMap()) return 0.0f;
    const int x = std::clamp(getTileX(), 0, static_cast<int>(mapWidth) - 1);
    const int z = std::clamp(getTileZ(), 0, static_cast<int>(mapDepth) - 1);
    return getMap()->getPlaceGroundHeight(x, z);
}
