// Reads the node animations of one glTF document: key times, values (the middle value of each
// CUBICSPLINE triple) and morph weights. An animation whose data cannot be read whole is refused.
#pragma once
#include "world/KRGLTFAccessorReader.h"
#include "world/KRGLTFModelData.h"

#include <memory>
#include <optional>
#include <set>
#include <string>

class KRGLTFAnimationReader {
public:
    explicit KRGLTFAnimationReader(const tinygltf::Model& document) : m_document(document), m_accessors(document) {}

    // The animation, or none with the reason in problem.
    std::shared_ptr<KRGLTFAnimation> load(int index, std::string& problem) const;

private:
    std::optional<KRGLTFAnimationSampler> readSampler(const tinygltf::AnimationSampler& source, bool weights,
                                                      std::string& problem) const;
    static bool readValues(const std::vector<float>& output, int components, KRGLTFAnimationSampler& sampler,
                           std::string& problem);
    static bool readWeights(const std::vector<float>& output, KRGLTFAnimationSampler& sampler, std::string& problem);

    const tinygltf::Model& m_document;
    KRGLTFAccessorReader m_accessors;
};
