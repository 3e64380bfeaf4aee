// The parsed rig sidecar of a legacy model ("<stem>_rig.json"): which way it faces, which front
// leg leads, how finely the mesh may be subdivided, and per bone a name, a joint and welds.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <nlohmann/json_fwd.hpp>

struct KRRigSpec {
    struct Bone {
        int owner = 0;                 // the model's vertex owner number this entry describes
        std::string name;
        glm::vec3 joint{0.0f};         // model units
        bool hasJoint = false;
        int weldTo = -1;               // the owner this one is merged into; −1 none
        float blend = 0.0f;            // smooth-skin distance, ≥ 0
        float blendRadius = 0.0f;      // ≥ 0; 0 = automatic
    };

    glm::vec3 forward{0.0f};           // unit facing direction
    bool hasForward = false;
    std::optional<bool> frontLeg;      // true "left", false "right"
    int vertexCount = 0;               // vertex count the rig was written for; 0 any
    int subdivideLevels = 0;           // 0 … 2
    float creaseDeg = 60.0f;
    std::vector<Bone> bones;

    // Reads and checks the file; none (with the reason in error when given) on any failure.
    static std::optional<KRRigSpec> load(const std::string& path, std::string* error);
    // Checks an already parsed document; none (with the reason) on any failure. Never throws.
    static std::optional<KRRigSpec> parse(const nlohmann::json& document, std::string* error);
};
