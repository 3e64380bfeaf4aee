// What one creature hit test saw, kept for debugging hit detection: the creature's pose and clip
// frame, the shot ray and the result. It can pose the model again and repeat the cast, convert
// points between the body's model space (16 model units to a world unit) and the world, list the
// posed vertices, print itself and go to and from bytes. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

class KRAnimation;
class KRGeometry;

// The result of repeating a snapshot's cast.
struct RaycastResultSnapshot {
    bool hasHit = false;
    glm::vec3 worldHit{0.0f};
    glm::vec3 localHit{0.0f};
    glm::vec3 normal{0.0f};     // model space
    float distance = 0.0f;      // world units
    std::int32_t faceIndex = -1;
    std::uint32_t flags = 0;
    float u = 0.0f, v = 0.0f;
};

struct KRRaycastSceneSnapshot {
    glm::vec3 position{0.0f};      // the creature's world position
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;   // radians
    float scale = 1.0f;
    std::int32_t frameA = 0, frameB = 0;
    float blend = 0.0f;
    std::string animationName;
    float bodyBend = 0.0f, pitchBend = 0.0f;
    glm::vec3 rayOrigin{0.0f};      // world
    glm::vec3 rayDirection{0.0f};   // world, unit length
    float maxDistance = 0.0f;       // world units
    bool hasHit = false;
    glm::vec3 worldHit{0.0f}, localHit{0.0f}, normal{0.0f};
    float distance = 0.0f;
    std::int32_t faceIndex = -1;
    std::uint32_t flags = 0;        // the triangle's face flags
    float u = 0.0f, v = 0.0f;
    double captureTime = 0.0;       // seconds of krClockSeconds
    std::string characterName;
    std::uint64_t entityId = 0;

    // Bytes of a serialized snapshot besides its two names.
    static constexpr std::size_t kFixedBytes = 161;

    glm::vec3 worldToLocal(const glm::vec3& world) const;
    glm::vec3 localToWorld(const glm::vec3& local) const;
    void getRayInLocalSpace(glm::vec3& origin, glm::vec3& direction) const;
    // Poses the geometry at the snapshot's frame and repeats the cast; false without geometry or hit.
    bool recalculateHit(const std::shared_ptr<KRGeometry>& geometry, const std::weak_ptr<KRAnimation>& animation,
                        RaycastResultSnapshot& result) const;
    // The posed vertices in model space, in the geometry's order; empty without geometry.
    std::vector<glm::vec3> getAnimatedVerticesLocal(const std::shared_ptr<KRGeometry>& geometry,
                                                    const std::weak_ptr<KRAnimation>& animation) const;
    std::vector<glm::vec3> getAnimatedVerticesWorld(const std::shared_ptr<KRGeometry>& geometry,
                                                    const std::weak_ptr<KRAnimation>& animation) const;
    std::string toDebugString() const;

    std::vector<std::uint8_t> serialize() const;
    // A snapshot from bytes that may come from anywhere: none when the bytes end early or a
    // name length is negative or longer than what is left.
    static std::optional<KRRaycastSceneSnapshot> deserialize(std::span<const std::uint8_t> bytes);

private:
    glm::vec3 renderRotation() const;   // (pitch, yaw + π, −roll)
    glm::mat4 inverseRotation() const;
};
