// Vertex-keyframe animation of models: which two frames of a clip show at a time and how far
// between them, the shared animation-texture cache (GPU path), re-posing the vertex records of "ui"
// models (CPU path) and cross-fades between clips.
#include "world/core/KRGeometry.h"

#include "legacy/KRAnimation.h"
#include "legacy/KRAnimationTexture.h"
#include "platform/KRLogger.h"
#include "platform/KRProfiler.h"
#include "rhi/KRRhiDevice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

// Bounds of the written positions with a margin, or the empty inverted box when nothing was written.
struct PosedBounds {
    glm::vec3 minimum{std::numeric_limits<float>::max()};
    glm::vec3 maximum{-std::numeric_limits<float>::max()};
    bool any = false;

    void add(const glm::vec3& p)
    {
        minimum = glm::min(minimum, p);
        maximum = glm::max(maximum, p);
        any = true;
    }
    KRGeometry::Bounds result() const
    {
        const glm::vec3 margin(any ? 1e-5f : 0.0f);
        return {minimum - margin, maximum + margin};
    }
};

glm::vec3 framePosition(const std::vector<std::int16_t>& frames, int vertexCount, int frame, int vertex)
{
    const std::size_t at = (static_cast<std::size_t>(frame) * vertexCount + vertex) * 3;
    if (vertex < 0 || at + 2 >= frames.size()) {
        return glm::vec3(0.0f);
    }
    return glm::vec3(frames[at], frames[at + 1], frames[at + 2]) / 8.0f;
}

int clampFrame(int frame, int frameCount) { return frameCount >= 1 ? std::clamp(frame, 0, frameCount - 1) : frame; }

// Writes each corner's position from the clip's vertex of the same face corner.
template <typename PositionOf>
KRGeometry::Bounds poseFaceOrdered(std::vector<Vertex>& records, const std::vector<CarFace>& faces, PositionOf positionOf)
{
    PosedBounds bounds;
    for (std::size_t face = 0; face < faces.size(); ++face) {
        for (int corner = 0; corner < 3; ++corner) {
            const std::size_t record = 3 * face + corner;
            if (record >= records.size()) {
                return bounds.result();
            }
            const glm::vec3 p = positionOf(faces[face].v[corner]);
            records[record].position = p;
            bounds.add(p);
        }
    }
    return bounds.result();
}

} // namespace

KRGeometry::Bounds applyAnimFaceOrdered_NoInterp(std::vector<Vertex>& records, const std::vector<CarFace>& faces,
                                                 const std::vector<std::int16_t>& frames, int vertexCount, int frame,
                                                 int frameCount)
{
    const int a = clampFrame(frame, frameCount);
    return poseFaceOrdered(records, faces, [&](int v) { return framePosition(frames, vertexCount, a, v); });
}

KRGeometry::Bounds KRGeometry::applyAnimFaceOrdered(const std::vector<std::int16_t>& frames, const std::vector<CarFace>& faces,
                                                    int vertexCount, int frameA, int frameB, float blend, int frameCount)
{
    const int a = clampFrame(frameA, frameCount);
    const int b = clampFrame(frameB, frameCount);
    return poseFaceOrdered(vertices, faces, [&](int v) {
        const glm::vec3 pa = framePosition(frames, vertexCount, a, v);
        return a == b ? pa : (1.0f - blend) * pa + blend * framePosition(frames, vertexCount, b, v);
    });
}

void KRGeometry::ComputeAnimationPose(const KRAnimation& clip, double now, double startTime, bool loop, int& frameA,
                                      int& frameB, float& blend, float speed, int direction)
{
    const int frames = clip.getFrameCount();
    const int duration = clip.getDurationMs();
    if (frames < 1 || duration < 1) {
        frameA = frameB = 0;
        blend = 0.0f;
        return;
    }
    double t = (now - startTime) * std::max(speed, 0.1f) * 1000.0;
    const bool wraps = loop && clip.loops();
    const int span = wraps ? frames : frames - 1;
    t = loop ? std::fmod(t, static_cast<double>(duration)) : std::min(t, static_cast<double>(duration - 1));
    if (direction < 0) {
        t = duration - t;
    }
    const auto p = static_cast<std::int32_t>(t * span * 256.0 / duration);
    const int fraction = p & 0xFF;
    const int a = std::min(p >> 8, frames - 1);
    frameA = std::max(a, 0);
    if (direction >= 1) {
        frameB = wraps ? (frameA + 1) % frames : std::min(frameA + 1, frames - 1);
        blend = static_cast<float>(fraction) / 256.0f;
    } else {
        frameB = wraps ? (frames + frameA - 1) % frames : std::max(a, 1) - 1;
        blend = static_cast<float>(255 - fraction) / 256.0f;
    }
}

std::string KRGeometry::animationKeyFor(const std::string& clipName) const
{
    return modelKey.empty() ? clipName : modelKey + "::" + clipName;
}

void KRGeometry::tickCrossFade(double now)
{
    if (crossFadeBlend > 0.0f && prevAnimationTexture) {
        crossFadeBlend = static_cast<float>(1.0 - (now - crossFadeStart) / crossFadeDuration);
        if (crossFadeBlend <= 0.0f) {
            crossFadeBlend = 0.0f;
            prevAnimationTexture.reset();
        }
    }
}

void KRGeometry::beginAnimationCrossFade(double now, double duration)
{
    if (!animationTexture) {
        return;
    }
    prevAnimationTexture = animationTexture;
    prevAnimationFrameA = animationFrameA;
    prevAnimationFrameB = animationFrameB;
    prevAnimationBlend = animationBlend;
    crossFadeStart = now;
    crossFadeDuration = duration;
    crossFadeBlend = 1.0f;
}

void KRGeometry::applyClipOnCpu(const KRAnimation& clip, int frameA, int frameB, float blend, bool holdFrame)
{
    const std::vector<std::int16_t>& frames = clip.data();
    const std::vector<CarFace>& faces = clip.faces();
    const int vertexCount = clip.getVertexCount();
    currentBounds = holdFrame ? applyAnimFaceOrdered_NoInterp(vertices, faces, frames, vertexCount, frameA, clip.getFrameCount())
                              : applyAnimFaceOrdered(frames, faces, vertexCount, frameA, frameB, blend, clip.getFrameCount());
    writeVerticesToDrawBuffer();
}

bool KRGeometry::SetAnimation(const std::weak_ptr<KRAnimation>& clipHandle, double now, double startTime,
                              double lastUpdateTime, bool, bool fineUpdate, bool, bool loop, bool holdFrame, float speed,
                              int direction)
{
    const std::shared_ptr<KRAnimation> clip = clipHandle.lock();
    if (externalPose || !clip) {
        return false;
    }
    const std::string key = animationKeyFor(clip->getName());
    const bool same = animationTexture && animationTexture->debugName == key;
    tickCrossFade(now);
    const double period = 1.0 / std::max(clip->getKps(), 1);
    const double threshold = fineUpdate ? period / 16.0 : period;
    if (same && now - lastUpdateTime < threshold) {
        return false;
    }
    int frameA = 0, frameB = 0;
    float blend = 0.0f;
    ComputeAnimationPose(*clip, now, startTime, loop, frameA, frameB, blend, speed, direction);
    showPose(clip, same, frameA, frameB, blend, holdFrame);
    return true;
}

void KRGeometry::showPose(const std::shared_ptr<KRAnimation>& clip, bool same, int frameA, int frameB, float blend,
                          bool holdFrame)
{
    currentFrame = frameA;
    animation = clip;
    animationFrameA = static_cast<float>(frameA);
    animationFrameB = static_cast<float>(frameB);
    animationBlend = blend;
    if (isUIShader) {
        applyClipOnCpu(*clip, frameA, frameB, blend, holdFrame);
        return;
    }
    if (!same) {
        animationTexture = ensureAnimationTexture(animationKeyFor(clip->getName()), clip, clip->getFrameCount());
    }
    const KRAnimation::Box box = clip->getInterpolatedBounds(frameA, frameB, blend);
    currentBounds = {{box[0], box[1], box[2]}, {box[3], box[4], box[5]}};
}

bool KRGeometry::SetAnimation(const std::weak_ptr<KRAnimation>& clipHandle, int frame)
{
    const std::shared_ptr<KRAnimation> clip = clipHandle.lock();
    if (!clip || externalPose || frame < 0 || frame >= clip->getFrameCount()) {
        return false;
    }
    // The frame itself on both sides: going through the clock rule would show frame x (F - 1) / F.
    const bool same = animationTexture && animationTexture->debugName == animationKeyFor(clip->getName());
    showPose(clip, same, frame, frame, 0.0f, true);
    return true;
}

bool KRGeometry::getCurrentPose(std::shared_ptr<KRAnimation>& clip, int& frameA, int& frameB, float& blend) const
{
    clip = animation.lock();
    if (!clip) {
        return false;
    }
    frameA = static_cast<int>(animationFrameA);
    frameB = static_cast<int>(animationFrameB);
    blend = animationBlend;
    return true;
}

std::shared_ptr<KRAnimationTexture> KRGeometry::ensureAnimationTexture(const std::string& key,
                                                                      const std::shared_ptr<KRAnimation>& clip, int frameCount)
{
    if (frameCount <= 0 || !clip) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s_animation_cache_mutex);
    if (const auto found = s_animation_cache.find(key); found != s_animation_cache.end()) {
        return found->second;
    }
    KRProfileScope scope("Anim_TextureUpload");
    auto texture = std::make_shared<KRAnimationTexture>(requireDevice());
    texture->debugName = key;
    const int vertexCount = static_cast<int>(clip->originalVertices().size());
    texture->uploadAnimationData(clip->data(), vertexCount, frameCount);
    texture->uploadNormalData(clip->data(), clip->faces(), vertexCount, frameCount);
    s_animation_cache.emplace(key, texture);
    return texture;
}

void KRGeometry::clearAnimationCache()
{
    std::lock_guard<std::mutex> lock(s_animation_cache_mutex);
    s_animation_cache.clear();
}

void KRGeometry::evictAnimationCache(const std::string& modelKey)
{
    if (modelKey.empty()) {
        return;
    }
    const std::string prefix = modelKey + "::";
    std::lock_guard<std::mutex> lock(s_animation_cache_mutex);
    std::erase_if(s_animation_cache, [&](const auto& entry) { return entry.first.starts_with(prefix); });
}

void KRGeometry::prewarmAnimationCache(const std::vector<std::string>& clipNames, const ClipLookup& clipByName,
                                       const std::string& modelKey)
{
    int built = 0;
    for (const std::string& name : clipNames) {
        const std::string key = modelKey.empty() ? name : modelKey + "::" + name;
        bool cached = false;
        {
            std::lock_guard<std::mutex> lock(s_animation_cache_mutex);
            cached = s_animation_cache.contains(key);
        }
        if (cached) {
            continue;
        }
        if (const std::shared_ptr<KRAnimation> clip = clipByName(name).lock()) {
            built += ensureAnimationTexture(key, clip, clip->getFrameCount()) ? 1 : 0;
        }
    }
    if (built > 0) {
        krConsoleLine() << "[KRGeometry] Pre-warmed " << built << " animation textures for " << modelKey << '\n';
    }
}
