#include "legacy/KRRigSpec.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {

// An integer member (absent: the default). Numbers out of the int range are clamped, fractions
// cut toward zero; a member of another type raises the JSON library's type error.
int intMember(const nlohmann::json& object, const char* key, int fallback)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return fallback;
    }
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, low, high));
    }
    if (found->is_number_unsigned()) {
        return static_cast<int>(std::min<std::uint64_t>(found->get<std::uint64_t>(), std::numeric_limits<int>::max()));
    }
    return static_cast<int>(std::clamp<std::int64_t>(found->get<std::int64_t>(), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Three numbers as a vector, or none.
std::optional<glm::vec3> threeNumbers(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() || !value[2].is_number()) {
        return std::nullopt;
    }
    return glm::vec3(value[0].get<float>(), value[1].get<float>(), value[2].get<float>());
}

// The reason of a refusal, or empty when the frame object is acceptable.
std::string readFrame(const nlohmann::json& frame, KRRigSpec& spec)
{
    if (frame.contains("forward")) {
        const std::optional<glm::vec3> forward = threeNumbers(frame["forward"]);
        const float length = forward ? std::sqrt(glm::dot(*forward, *forward)) : 0.0f;
        if (!forward || !(length >= 1e-4f)) {
            return "frame.forward is not a direction";
        }
        spec.forward = *forward / length;
        spec.hasForward = true;
    }
    if (frame.contains("frontLeg")) {
        const nlohmann::json& leg = frame["frontLeg"];
        const std::string side = leg.is_string() ? leg.get<std::string>() : std::string();
        if (side != "left" && side != "right") {
            return "frame.frontLeg is not \"left\" or \"right\"";
        }
        spec.frontLeg = side == "left";
    }
    return {};
}

std::string readBone(const nlohmann::json& element, KRRigSpec::Bone& bone)
{
    if (!element.is_object() || !element.contains("owner") || !element["owner"].is_number_integer()) {
        return "a bone without an integer owner";
    }
    bone.owner = intMember(element, "owner", 0);
    bone.name = element.value("name", std::string());
    const std::string prefix = "bone " + std::to_string(bone.owner) + ": ";
    if (element.contains("joint")) {
        const std::optional<glm::vec3> joint = threeNumbers(element["joint"]);
        if (!joint) {
            return prefix + "joint is not [x, y, z]";
        }
        bone.joint = *joint;
        bone.hasJoint = true;
    }
    bone.weldTo = intMember(element, "weldTo", -1);
    bone.blend = element.value("blend", 0.0f);
    bone.blendRadius = element.value("blendRadius", 0.0f);
    if (bone.blend < 0.0f || bone.blendRadius < 0.0f) {
        return prefix + "negative blend";
    }
    return {};
}

std::string readSpec(const nlohmann::json& document, KRRigSpec& spec)
{
    if (!document.is_object()) {
        return "not an object";
    }
    if (document.contains("frame") && document["frame"].is_object()) {
        if (std::string problem = readFrame(document["frame"], spec); !problem.empty()) {
            return problem;
        }
    }
    spec.vertexCount = intMember(document, "vertexCount", 0);
    if (document.contains("subdivide")) {
        const nlohmann::json& subdivide = document["subdivide"];
        if (!subdivide.is_object()) {
            return "subdivide is not an object";
        }
        spec.subdivideLevels = intMember(subdivide, "levels", 0);
        spec.creaseDeg = subdivide.value("creaseDeg", 60.0f);
        if (spec.subdivideLevels < 0 || spec.subdivideLevels > 2) {
            return "subdivide.levels must be 0, 1 or 2";
        }
    }
    if (!document.contains("bones") || !document["bones"].is_array()) {
        return "no bones array";
    }
    for (const nlohmann::json& element : document["bones"]) {
        KRRigSpec::Bone bone;
        if (std::string problem = readBone(element, bone); !problem.empty()) {
            return problem;
        }
        spec.bones.push_back(std::move(bone));
    }
    return {};
}

} // namespace

std::optional<KRRigSpec> KRRigSpec::parse(const nlohmann::json& document, std::string* error)
{
    KRRigSpec spec;
    std::string problem;
    try {
        problem = readSpec(document, spec);
    } catch (const std::exception& failure) {
        problem = failure.what();
    }
    if (!problem.empty()) {
        if (error != nullptr) {
            *error = problem;
        }
        return std::nullopt;
    }
    return spec;
}

std::optional<KRRigSpec> KRRigSpec::load(const std::string& path, std::string* error)
{
    std::ifstream stream(path);
    if (!stream) {
        if (error != nullptr) {
            *error = "cannot open " + path;
        }
        return std::nullopt;
    }
    try {
        return parse(nlohmann::json::parse(stream), error);
    } catch (const std::exception& failure) {
        if (error != nullptr) {
            *error = failure.what();
        }
        return std::nullopt;
    }
}
