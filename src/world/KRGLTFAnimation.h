// One glTF node animation as read from its file: samplers of key times with one value (or one
// row of morph weights) per key, and channels that aim a sampler at a node's translation,
// rotation, scale or morph weights. Sampled at a time in seconds, clamped to the keys.
#pragma once
#include <glm/glm.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct KRGLTFAnimationSampler {
    std::string interpolation = "LINEAR";
    std::vector<float> times;
    std::vector<glm::vec4> values;    // one per key; CUBICSPLINE keeps the middle of each triple
    std::vector<float> weights;       // morph weights, key-major: weightsPerKey values per key
    int weightsPerKey = 0;            // 0 when the sampler carries no weights
};

struct KRGLTFAnimationChannel {
    int targetNode = -1;
    std::string targetPath;
    int sampler = -1;
};

// The keys around a time: equal at either end of the key list, (0, 0) without keys.
using KRGLTFKeyPair = std::pair<std::size_t, std::size_t>;

struct KRGLTFAnimation {
    std::string name;
    std::vector<KRGLTFAnimationSampler> samplers;
    std::vector<KRGLTFAnimationChannel> channels;
    float duration = 0.0f;

    // duration = the latest last key time of any sampler; 0 when none has keys.
    void computeDuration();

    static KRGLTFKeyPair findKeyframes(const KRGLTFAnimationSampler& sampler, float time);
    // The value of the key at or before the time.
    static glm::vec4 interpolateStep(const KRGLTFAnimationSampler& sampler, float time);
    // Component-wise blend of the two keys around the time.
    static glm::vec4 interpolateLinear(const KRGLTFAnimationSampler& sampler, float time);
    // Quaternions (x, y, z, w) turned along the shorter arc between the keys; a unit result.
    static glm::vec4 interpolateRotation(const KRGLTFAnimationSampler& sampler, float time);

    // The channel's value at the time: STEP holds each key, rotations are slerped, everything
    // else is blended linearly. Zero for a channel or sampler out of range or without values.
    glm::vec4 sample(const KRGLTFAnimationChannel& channel, float time) const;
    // The channel's morph weights at the time; weights is left alone when the sampler has none,
    // and is resized only when its size differs.
    void sampleWeights(const KRGLTFAnimationChannel& channel, float time, std::vector<float>& weights) const;

private:
    const KRGLTFAnimationSampler* samplerOf(const KRGLTFAnimationChannel& channel) const;
};
