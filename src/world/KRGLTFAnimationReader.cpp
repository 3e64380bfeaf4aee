#include "world/KRGLTFAnimationReader.h"

#include <algorithm>
#include <iostream>

namespace {

bool isCubicSpline(const KRGLTFAnimationSampler& sampler)
{
    return sampler.interpolation == "CUBICSPLINE";
}

// Key k's value starts at this element: the middle of each in-tangent, value, out-tangent triple.
std::size_t valueElement(const KRGLTFAnimationSampler& sampler, std::size_t key)
{
    return isCubicSpline(sampler) ? key * 3 + 1 : key;
}

} // namespace

std::shared_ptr<KRGLTFAnimation> KRGLTFAnimationReader::load(int index, std::string& problem) const
{
    const tinygltf::Animation& source = m_document.animations[static_cast<std::size_t>(index)];
    auto animation = std::make_shared<KRGLTFAnimation>();
    animation->name = source.name;
    std::set<int> weightSamplers;
    for (const tinygltf::AnimationChannel& channel : source.channels) {
        if (channel.sampler < 0 || static_cast<std::size_t>(channel.sampler) >= source.samplers.size()) {
            problem = "a channel of animation '" + source.name + "' names no sampler";
            return nullptr;
        }
        if (channel.target_node < 0 || static_cast<std::size_t>(channel.target_node) >= m_document.nodes.size()) {
            problem = "a channel of animation '" + source.name + "' targets no node";
            return nullptr;
        }
        if (channel.target_path == "weights") {
            weightSamplers.insert(channel.sampler);
        }
        animation->channels.push_back({channel.target_node, channel.target_path, channel.sampler});
    }
    for (std::size_t s = 0; s < source.samplers.size(); ++s) {
        std::optional<KRGLTFAnimationSampler> sampler =
            readSampler(source.samplers[s], weightSamplers.count(static_cast<int>(s)) > 0, problem);
        if (!sampler) {
            problem = "sampler " + std::to_string(s) + " of animation '" + source.name + "': " + problem;
            return nullptr;
        }
        animation->samplers.push_back(std::move(*sampler));
    }
    animation->computeDuration();
    std::cout << "[KRGLTFLoader]   Animation '" << animation->name << "' duration=" << animation->duration
              << "s channels=" << animation->channels.size() << '\n';
    return animation;
}

std::optional<KRGLTFAnimationSampler> KRGLTFAnimationReader::readSampler(const tinygltf::AnimationSampler& source,
                                                                         bool weights, std::string& problem) const
{
    KRGLTFAnimationSampler sampler;
    sampler.interpolation = source.interpolation;
    if (m_accessors.countOf(source.input) > 0) {
        std::optional<std::vector<float>> times = m_accessors.floats(source.input, problem);
        if (!times) {
            return std::nullopt;
        }
        if (m_document.accessors[static_cast<std::size_t>(source.input)].type != TINYGLTF_TYPE_SCALAR) {
            problem = "its key times are not scalars";
            return std::nullopt;
        }
        sampler.times = std::move(*times);
    }
    if (m_accessors.countOf(source.output) == 0) {
        return sampler;
    }
    std::optional<std::vector<float>> output = m_accessors.floats(source.output, problem);
    if (!output) {
        return std::nullopt;
    }
    const tinygltf::Accessor& outputAccessor = m_document.accessors[static_cast<std::size_t>(source.output)];
    if (weights && outputAccessor.type == TINYGLTF_TYPE_SCALAR) {
        if (!readWeights(*output, sampler, problem)) {
            return std::nullopt;
        }
        std::cout << "[KRGLTFLoader]   Weight sampler: " << sampler.times.size() << " keyframes x "
                  << sampler.weightsPerKey << " weights (" << sampler.interpolation << ")\n";
        return sampler;
    }
    if (!readValues(*output, KRGLTFAccessorReader::componentsOf(outputAccessor.type), sampler, problem)) {
        return std::nullopt;
    }
    return sampler;
}

bool KRGLTFAnimationReader::readValues(const std::vector<float>& output, int components,
                                       KRGLTFAnimationSampler& sampler, std::string& problem)
{
    const std::size_t width = static_cast<std::size_t>(components);
    const std::size_t elements = output.size() / width;
    const std::size_t keys = sampler.times.size();
    if (keys > 0 && valueElement(sampler, keys - 1) >= elements) {
        problem = "it has fewer values than keys";
        return false;
    }
    const std::size_t count = keys > 0 ? keys : elements;
    sampler.values.reserve(count);
    for (std::size_t key = 0; key < count; ++key) {
        const float* value = output.data() + (keys > 0 ? valueElement(sampler, key) : key) * width;
        glm::vec4 four(value[0], 0.0f, 0.0f, 0.0f);
        if (width >= 3) {
            four.y = value[1];
            four.z = value[2];
        }
        if (width == 4) {
            four.w = value[3];
        }
        sampler.values.push_back(four);
    }
    return true;
}

bool KRGLTFAnimationReader::readWeights(const std::vector<float>& output, KRGLTFAnimationSampler& sampler,
                                        std::string& problem)
{
    const std::size_t keys = sampler.times.size();
    if (keys == 0) {
        sampler.weights = output;
        return true;
    }
    const std::size_t valuesPerKey = isCubicSpline(sampler) ? 3 : 1;
    const std::size_t perKey = output.size() / (keys * valuesPerKey);
    if (perKey == 0) {
        problem = "it has fewer values than keys";
        return false;
    }
    sampler.weightsPerKey = static_cast<int>(perKey);
    sampler.weights.reserve(keys * perKey);
    for (std::size_t key = 0; key < keys; ++key) {
        const auto first = output.begin() + static_cast<std::ptrdiff_t>(valueElement(sampler, key) * perKey);
        sampler.weights.insert(sampler.weights.end(), first, first + static_cast<std::ptrdiff_t>(perKey));
    }
    return true;
}
