// How the creature AI draws, animates and measures a creature's body without knowing how the body
// is made: the spawner gives a creature an implementation and the AI calls only this.
#pragma once
#include "rhi/KRRhiTypes.h"

#include <glm/glm.hpp>

#include <memory>
#include <string>

class Camera;
class KRAudioSource;
class V2MapFile;
class V2MapRscFile;

// An axis-aligned box in model space.
struct MeshAabb {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
};

class KRAIRenderBackend {
public:
    virtual ~KRAIRenderBackend() = default;

    virtual void render(const KRRhiFixedFunction* fixedFunction) = 0;
    virtual void uploadInstanceMatrix(const glm::mat4& matrix) = 0;
    virtual void setBodyBend(float bend) = 0;
    virtual void setPitchBend(float bend) = 0;
    virtual void setCharacterScale(float scale) = 0;
    virtual void updateCamera(const glm::mat4& transform, const Camera& camera, float time) = 0;
    // True when the shown frame changed. unused and the last two flags are for other bodies.
    virtual bool updateAnimation(const std::string& name, double time, double unused, bool loop, bool flagB,
                                 bool flagC) = 0;
    virtual void beginCrossFade(double time, float duration) = 0;
    virtual int getAnimationFrameA() const = 0;
    virtual int getAnimationFrameB() const = 0;
    virtual float getAnimationBlend() const = 0;
    virtual int getAnimationDurationMs(const std::string& name) const = 0;
    virtual bool hasAnimation(const std::string& name) const = 0;
    virtual std::shared_ptr<KRAudioSource> getSoundForAnimation(const std::string& name) const = 0;
    virtual std::shared_ptr<KRAudioSource> createSoundForAnimation(const std::string& name) = 0;
    // False when the body has no bounds for that animation; out is then unchanged.
    virtual bool getAnimationAABB(const std::string& name, int frameA, int frameB, float blend,
                                  MeshAabb& out) const = 0;
    // minimum x, y, z, then maximum x, y, z; left unset without a body.
    virtual void getStaticBounds(float& minX, float& minY, float& minZ, float& maxX, float& maxY,
                                 float& maxZ) const = 0;
    virtual void configureShaderUniforms(std::shared_ptr<V2MapFile> map, std::shared_ptr<V2MapRscFile> rsc) = 0;
    virtual void setModelIdentifier(const std::string& identifier) = 0;
    virtual void setMaxSpawnDistance(float distance) = 0;
};
