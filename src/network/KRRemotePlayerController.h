// A body seen in the world but driven from outside this machine's creature AI: another player's
// avatar, or an animated creature body that a spawner takes from the entity pool. So far it holds
// what the spawners and the pool use: its model and map, its place with the velocity derived from
// successive places, its clip with the time the clip started, its density category and speeds.
// It draws nothing yet.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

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
};
