#include "player/core/KRStanceClipSynthesizer.h"

#include "player/core/KRLocomotionClipSynthesizer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Pose {
    std::vector<glm::vec3> points;
    float floor = 0.0f;   // lowest y
};

std::optional<Pose> restPose(const KRCarSkeleton& skeleton, const KRCarSkeleton::ClipSource& base, int baseFrame, std::string& error)
{
    if (base.frameCount < 1 || !base.vertexAt || skeleton.vertexCount() < 1) {
        error = "base clip '" + base.name + "' has no frames";
        return std::nullopt;
    }
    const int frame = std::clamp(baseFrame, 0, base.frameCount - 1);
    Pose pose;
    pose.points.resize(static_cast<std::size_t>(skeleton.vertexCount()));
    pose.floor = std::numeric_limits<float>::max();
    for (std::size_t v = 0; v < pose.points.size(); ++v) {
        pose.points[v] = base.vertexAt(frame, static_cast<int>(v));
        pose.floor = std::min(pose.floor, pose.points[v].y);
    }
    return pose;
}

// The pose lowered toward its floor: depth 0 standing, 1 fully crouched at heightFraction.
std::vector<glm::vec3> lowered(const std::vector<glm::vec3>& points, float floor, float heightFraction, float depth)
{
    const float scale = 1.0f - depth * (1.0f - std::clamp(heightFraction, 0.0f, 1.0f));
    std::vector<glm::vec3> result = points;
    for (glm::vec3& p : result) {
        p.y = floor + (p.y - floor) * scale;
    }
    return result;
}

} // namespace

std::optional<KRStanceClipSynthesizer::Result> KRStanceClipSynthesizer::synthesize(const KRCarSkeleton& skeleton,
                                                                                    const KRCarSkeleton::ClipSource& base,
                                                                                    int baseFrame, const KRStanceClipSpec& spec,
                                                                                    std::string& error)
{
    if (spec.frames < 2 || spec.durationMs <= 0) {
        error = "a crouch needs at least 2 frames and a duration";
        return std::nullopt;
    }
    const std::optional<Pose> pose = restPose(skeleton, base, baseFrame, error);
    if (!pose) {
        return std::nullopt;
    }
    Result result;
    result.frames = spec.frames;
    result.kps = std::max(1, spec.frames * 1000 / spec.durationMs);
    result.durationMs = result.frames * 1000 / result.kps;
    for (int f = 0; f < spec.frames; ++f) {
        const float depth = static_cast<float>(f) / static_cast<float>(spec.frames - 1);
        KRLocomotionClipSynthesizer::appendFrame(lowered(pose->points, pose->floor, spec.heightFraction, depth), result.crouch);
        KRLocomotionClipSynthesizer::appendFrame(lowered(pose->points, pose->floor, spec.heightFraction, 1.0f - depth), result.stand);
    }
    return result;
}

std::optional<std::vector<std::int16_t>> KRStanceClipSynthesizer::synthesizeCrouched(const KRCarSkeleton& skeleton,
                                                                                     const KRCarSkeleton::ClipSource& base,
                                                                                     int baseFrame, const KRStanceClipSpec& spec,
                                                                                     const KRCarSkeleton::ClipSource& source,
                                                                                     std::string& error)
{
    const std::optional<Pose> pose = restPose(skeleton, base, baseFrame, error);
    if (!pose) {
        return std::nullopt;
    }
    if (source.frameCount < 1 || !source.vertexAt) {
        error = "clip '" + source.name + "' has no frames";
        return std::nullopt;
    }
    std::vector<std::int16_t> data;
    std::vector<glm::vec3> frame(pose->points.size());
    for (int f = 0; f < source.frameCount; ++f) {
        for (std::size_t v = 0; v < frame.size(); ++v) {
            frame[v] = source.vertexAt(f, static_cast<int>(v));
        }
        KRLocomotionClipSynthesizer::appendFrame(lowered(frame, pose->floor, spec.heightFraction, 1.0f), data);
    }
    return data;
}

std::optional<std::vector<std::int16_t>> KRStanceClipSynthesizer::synthesizeJump(const KRCarSkeleton& skeleton,
                                                                                 const KRCarSkeleton::ClipSource& base, int baseFrame,
                                                                                 const KRJumpClipSpec& jump, int& kps, std::string& error)
{
    if (jump.frames < 2) {
        error = "a jump needs at least 2 frames";
        return std::nullopt;
    }
    const std::optional<Pose> pose = restPose(skeleton, base, baseFrame, error);
    if (!pose) {
        return std::nullopt;
    }
    kps = jump.durationMs > 0 ? jump.frames * 1000 / jump.durationMs : 0;
    float top = pose->floor;
    for (const glm::vec3& p : pose->points) {
        top = std::max(top, p.y);
    }
    const float lift = 0.5f * (top - pose->floor);
    std::vector<std::int16_t> data;
    for (int f = 0; f < jump.frames; ++f) {
        const float arc = std::sin(3.1415927f * static_cast<float>(f) / static_cast<float>(jump.frames - 1));
        std::vector<glm::vec3> frame = pose->points;
        for (glm::vec3& p : frame) {
            p.y += lift * arc;
        }
        KRLocomotionClipSynthesizer::appendFrame(frame, data);
    }
    return data;
}
