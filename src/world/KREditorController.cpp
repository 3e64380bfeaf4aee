#include "world/KREditorController.h"

namespace {

glm::vec3 flat(const glm::vec3& direction)
{
    const glm::vec3 horizontal(direction.x, 0.0f, direction.z);
    const float length = glm::length(horizontal);
    return length > 1e-6f ? horizontal / length : glm::vec3(0.0f, 0.0f, 1.0f);
}

} // namespace

void KREditorController::moveForward(double step)
{
    position += viewDirection * static_cast<float>(step) * kSpeed * speedModifier;
}

void KREditorController::strafeRight(double step)
{
    const glm::vec3 forward = flat(viewDirection);
    const glm::vec3 right(-forward.z, 0.0f, forward.x);
    position += right * static_cast<float>(step) * kSpeed * speedModifier;
}

void KREditorController::moveUp(double step) { position.y += static_cast<float>(step) * kSpeed * speedModifier; }
