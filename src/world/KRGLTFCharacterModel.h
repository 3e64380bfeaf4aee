// A glTF creature whose animations are whole-body poses: each animation is a glTF model whose
// first mesh holds one morph target per frame. Keeps one morph texture per animation name, plays
// the current animation at its frame rate (looping or holding its end) and cross-fades from the
// previous one; the render back end reads the frames and blends.
#pragma once
#include "world/KRGLTFMesh.h"
#include "world/KRGLTFModel.h"
#include "world/KRGLTFMorphTexture.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class KRAudioSource;
class KRRhiDevice;

struct KRGLTFCharacterAnim {
    std::string name;
    std::shared_ptr<KRGLTFMorphTexture> morphTexture;
    std::shared_ptr<KRAudioSource> sound; // may be empty
    int frameCount = 0;
    int framesPerSecond = 0;
    float duration = 0.0f; // frameCount / framesPerSecond; 0 below one frame a second
};

class KRGLTFCharacterModel {
public:
    explicit KRGLTFCharacterModel(KRRhiDevice& device);

    // False (with a log line) for an empty model or one whose first mesh has no morph targets; a
    // name already present is replaced.
    bool addAnimation(const std::string& name, const std::shared_ptr<KRGLTFModel>& model, int framesPerSecond,
                      std::shared_ptr<KRAudioSource> sound);
    // Switches at once, without a fade.
    bool setAnimation(const std::string& name);
    // Starts the named animation while the current one fades out over duration seconds, frozen.
    bool crossFadeTo(const std::string& name, float duration);
    void updateAnimation(float dt, bool loop);

    const KRGLTFMorphTexture* getCurrentMorphTexture() const;
    const KRGLTFMorphTexture* getPreviousMorphTexture() const;
    bool hasAnimation(const std::string& name) const;
    float getAnimationDuration(const std::string& name) const;
    int getAnimationDurationMs(const std::string& name) const;
    std::shared_ptr<KRAudioSource> getSoundForAnimation(const std::string& name) const;
    int getVertexCount() const;
    std::vector<std::string> getAnimationNames() const;
    std::optional<std::vector<KRGLTFMorphTexture::Box>> getFrameBounds(const std::string& name) const;
    const std::shared_ptr<KRGLTFMesh>& getMesh() const { return m_mesh; }
    const std::string& getCurrentAnimationName() const { return m_currentName; }

    int frameA = 0;
    int frameB = 0;
    float blend = 0.0f;
    int prevFrameA = 0;
    int prevFrameB = 0;
    float prevBlend = 0.0f;
    float crossFadeBlend = 0.0f; // weight of the previous animation; 0 when not fading

private:
    const KRGLTFCharacterAnim* find(const std::string& name) const;
    void start(const KRGLTFCharacterAnim* animation, const std::string& name);
    void advanceFrames(const KRGLTFCharacterAnim& animation, bool loop);
    void advanceFade(float dt);

    KRRhiDevice& m_device;
    std::shared_ptr<KRGLTFMesh> m_mesh;
    std::unordered_map<std::string, KRGLTFCharacterAnim> m_animations;
    std::string m_currentName;
    const KRGLTFCharacterAnim* m_current = nullptr;
    const KRGLTFCharacterAnim* m_previous = nullptr;
    float m_time = 0.0f;
    float m_crossFadeDuration = 0.15f;
    float m_crossFadeElapsed = 0.0f;
};
