// Ties a ragdoll to a visible body: captures the animated pose the body's model shows when it goes
// limp, starts the ragdoll from that frame, switches the model to poses supplied from outside and
// steps the ragdoll every frame. When the body goes away the model returns to its own animation.
// Main thread only.
#pragma once
#include "physics/KRHunterRagdoll.h"
#include "physics/KRRagdollObstacle.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

class KRAnimation;
class KRGeometry;
class KRRagdollWorld;
class V2CarFile;

class KRHunterRagdollBody {
public:
    // A frame of a clip to start from; no pose without a clip.
    struct Pose {
        std::shared_ptr<KRAnimation> clip;
        std::int32_t frame = 0;
    };
    using EndCallback = std::function<void()>;

    // The frame the geometry shows now (frame B from a blend of 0.5 on), else the named clip's
    // first frame; empty without a clip with frames.
    static Pose captureGeometryPose(const KRGeometry& geometry, const V2CarFile& model, const std::string& clipName);

    // A body whose ragdoll starts from the pose (captured from clipName when the pose has no clip);
    // null with the reason in problem when it cannot start. The hit's velocity, when it has none,
    // is the fallback velocity. onEnd runs when the body ends while its geometry lives.
    static std::unique_ptr<KRHunterRagdollBody> startOnGeometry(
        KRRagdollWorld& world, const std::shared_ptr<KRGeometry>& geometry, const std::shared_ptr<V2CarFile>& model,
        const std::string& clipName, const glm::vec3& fallbackVelocity, const KRHunterRagdoll::GroundHeight& groundHeight,
        const KRHunterRagdoll::Hit& hit, double now, std::vector<KRRagdollObstacle> obstacles, const Pose* pose,
        const KRHunterRagdoll::Tuning& tuning, EndCallback onEnd, std::string* problem);

    ~KRHunterRagdollBody();
    KRHunterRagdollBody(const KRHunterRagdollBody&) = delete;
    KRHunterRagdollBody& operator=(const KRHunterRagdollBody&) = delete;

    // Steps the ragdoll; nothing once the geometry is gone.
    void update(double now);

    bool hasGeometry() const { return !geometry.expired(); }
    KRHunterRagdoll* getRagdoll() const { return ragdoll.get(); }
    const std::shared_ptr<KRAnimation>& getClip() const { return clip; }

private:
    KRHunterRagdollBody(const std::shared_ptr<KRGeometry>& geometry, std::shared_ptr<KRAnimation> clip, EndCallback onEnd);

    std::weak_ptr<KRGeometry> geometry;   // the mesh the ragdoll drives
    EndCallback onEnd;
    std::shared_ptr<KRAnimation> clip;    // the clip the pose was taken from
    std::unique_ptr<KRHunterRagdoll> ragdoll;
    bool finished = false;                // the settled pose has been shown
};
