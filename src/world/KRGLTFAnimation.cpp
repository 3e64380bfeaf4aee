#include "world/KRGLTFAnimation.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace {

// The key time inside the key list's span; NaN stays NaN and finds the last key.
float clampToKeys(const std::vector<float>& times, float time)
{
    return std::min(std::max(time, 0.0f), times.back());
}

// A value list shorter than the key list repeats its last value rather than being read past.
glm::vec4 valueAt(const KRGLTFAnimationSampler& sampler, std::size_t key)
{
    if (sampler.values.empty()) {
        return glm::vec4(0.0f);
    }
    return sampler.values[std::min(key, sampler.values.size() - 1)];
}

float fractionBetween(const KRGLTFAnimationSampler& sampler, const KRGLTFKeyPair& keys, float time)
{
    const float start = sampler.times[keys.first];
    return (clampToKeys(sampler.times, time) - start) / (sampler.times[keys.second] - start);
}

glm::quat quaternionOf(const glm::vec4& value) { return glm::quat(value.w, value.x, value.y, value.z); }

float weightAt(const KRGLTFAnimationSampler& sampler, std::size_t key, std::size_t slot)
{
    const std::size_t at = key * static_cast<std::size_t>(sampler.weightsPerKey) + slot;
    return at < sampler.weights.size() ? sampler.weights[at] : 0.0f;
}

} // namespace

void KRGLTFAnimation::computeDuration()
{
    duration = 0.0f;
    for (const KRGLTFAnimationSampler& sampler : samplers) {
        if (!sampler.times.empty()) {
            duration = std::max(duration, sampler.times.back());
        }
    }
}

KRGLTFKeyPair KRGLTFAnimation::findKeyframes(const KRGLTFAnimationSampler& sampler, float time)
{
    if (sampler.times.empty()) {
        return {0, 0};
    }
    const float clamped = clampToKeys(sampler.times, time);
    const auto later = std::upper_bound(sampler.times.begin(), sampler.times.end(), clamped);
    if (later == sampler.times.begin()) {
        return {0, 0};
    }
    if (later == sampler.times.end()) {
        return {sampler.times.size() - 1, sampler.times.size() - 1};
    }
    const auto found = static_cast<std::size_t>(later - sampler.times.begin());
    return {found - 1, found};
}

glm::vec4 KRGLTFAnimation::interpolateStep(const KRGLTFAnimationSampler& sampler, float time)
{
    return valueAt(sampler, findKeyframes(sampler, time).first);
}

glm::vec4 KRGLTFAnimation::interpolateLinear(const KRGLTFAnimationSampler& sampler, float time)
{
    const KRGLTFKeyPair keys = findKeyframes(sampler, time);
    if (keys.first == keys.second) {
        return valueAt(sampler, keys.first);
    }
    return glm::mix(valueAt(sampler, keys.first), valueAt(sampler, keys.second), fractionBetween(sampler, keys, time));
}

glm::vec4 KRGLTFAnimation::interpolateRotation(const KRGLTFAnimationSampler& sampler, float time)
{
    const KRGLTFKeyPair keys = findKeyframes(sampler, time);
    const glm::quat from = quaternionOf(valueAt(sampler, keys.first));
    glm::quat turned = from;
    if (keys.first != keys.second) {
        // glm's slerp takes the shorter arc: opposite quaternions are one orientation.
        turned = glm::slerp(from, quaternionOf(valueAt(sampler, keys.second)), fractionBetween(sampler, keys, time));
    }
    const float length = glm::length(turned);
    if (!(length > 0.0f)) {
        return glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    turned /= length;
    return {turned.x, turned.y, turned.z, turned.w};
}

const KRGLTFAnimationSampler* KRGLTFAnimation::samplerOf(const KRGLTFAnimationChannel& channel) const
{
    if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= samplers.size()) {
        return nullptr;
    }
    return &samplers[static_cast<std::size_t>(channel.sampler)];
}

glm::vec4 KRGLTFAnimation::sample(const KRGLTFAnimationChannel& channel, float time) const
{
    const KRGLTFAnimationSampler* sampler = samplerOf(channel);
    if (sampler == nullptr || sampler->values.empty()) {
        return glm::vec4(0.0f);
    }
    if (sampler->interpolation == "STEP") {
        return interpolateStep(*sampler, time);
    }
    if (channel.targetPath == "rotation") {
        return interpolateRotation(*sampler, time);
    }
    return interpolateLinear(*sampler, time);
}

void KRGLTFAnimation::sampleWeights(const KRGLTFAnimationChannel& channel, float time,
                                    std::vector<float>& weights) const
{
    const KRGLTFAnimationSampler* sampler = samplerOf(channel);
    if (sampler == nullptr || sampler->weightsPerKey < 1 || sampler->weights.empty()) {
        return;
    }
    const auto perKey = static_cast<std::size_t>(sampler->weightsPerKey);
    if (weights.size() != perKey) {
        weights.resize(perKey, 0.0f);
    }
    const KRGLTFKeyPair keys = findKeyframes(*sampler, time);
    const bool hold = sampler->interpolation == "STEP" || keys.first == keys.second;
    const float fraction = hold ? 0.0f : fractionBetween(*sampler, keys, time);
    for (std::size_t slot = 0; slot < perKey; ++slot) {
        const float from = weightAt(*sampler, keys.first, slot);
        weights[slot] = hold ? from : from + (weightAt(*sampler, keys.second, slot) - from) * fraction;
    }
}
