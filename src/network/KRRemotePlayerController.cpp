#include "network/KRRemotePlayerController.h"

#include "platform/KRClock.h"

#include <utility>

KRRemotePlayerController::KRRemotePlayerController(std::shared_ptr<LocalAudioManager> audio,
                                                   std::shared_ptr<V2CarFile> model, std::shared_ptr<V2MapFile> map,
                                                   std::shared_ptr<V2MapRscFile> resources,
                                                   std::string startAnimation, std::string modelFile)
    : audio(std::move(audio)), model(std::move(model)), map(std::move(map)), resources(std::move(resources)),
      modelFile(std::move(modelFile)), currentAnimation(std::move(startAnimation))
{
    animationStartTime = krClockSeconds();
}

KRRemotePlayerController::~KRRemotePlayerController() = default;

void KRRemotePlayerController::setPosition(const glm::vec3& place)
{
    const double now = krClockSeconds();
    const double elapsed = now - positionTime;
    velocity = placed && elapsed > 0.0 ? (place - position) / static_cast<float>(elapsed) : glm::vec3(0.0f);
    position = place;
    positionTime = now;
    placed = true;
}

void KRRemotePlayerController::resetForReuse(const std::string& animation)
{
    currentAnimation = animation;
    animationStartTime = krClockSeconds();
    velocity = glm::vec3(0.0f);
    currentSpeed = 0.0f;
    targetSpeed = 0.0f;
    placed = false;
}

void KRRemotePlayerController::setNextAnimation(const std::string& clip, bool loop, int, double startTime)
{
    currentAnimation = clip;
    animationLooping = loop;
    animationStartTime = startTime < 0.0 ? krClockSeconds() : startTime;
}
