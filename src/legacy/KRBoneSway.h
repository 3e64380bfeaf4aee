// The wind-sway rig of a world object (tree, bush, grass clump): each part of the model becomes
// a trunk, branch or leaf with its pivot and parent, and every vertex follows its part. The
// vertex shader bends the parts around their pivots.
#pragma once
#include "legacy/KRCarFormat.h"

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

struct RscSubObject;
class KRRhiShaderProgram;

class KRBoneSway {
public:
    enum Kind : std::int32_t { Trunk = 0, Branch = 1, Leaf = 2 };
    static constexpr int kMostParts = 64;

    struct Part {
        std::string name;
        glm::vec3 pivot{0.0f};
        std::int32_t kind = Trunk;
        std::int32_t parent = -1;     // −1 none
        std::int32_t vertexCount = 0;
        float leafShare = 0.0f;       // share of the part's faces flagged as leaf cards
    };

    // The rig of a model; empty with fewer than 2 or more than 64 parts, or no vertices.
    static KRBoneSway build(const std::vector<RscSubObject>& subObjects, const std::vector<CarVertex>& vertices,
                            const std::vector<CarFace>& faces);

    bool empty() const { return parts.empty(); }
    // The vertex's part; 0 for an index outside the vertices.
    int boneOfVertex(int vertex) const;
    // Sets "uBoneCount" and, when there are parts, "uBonePivot" and "uBoneParent".
    void uploadTo(KRRhiShaderProgram& program) const;
    // One line per part: index, name, kind, parent, vertices and the pivot in whole units.
    std::string describe() const;
    // "<n> parts: trunk <t>, branch <b>, leaf <l>, <h> hung from a parent".
    std::string summary() const;

    std::vector<Part> parts;
    std::vector<std::int32_t> vertexPart;
    std::vector<glm::vec4> pivots;       // per part: pivot x, y, z and the kind
    std::vector<std::int32_t> parents;   // per part

private:
    void countFaces(const std::vector<CarFace>& faces);
    void breakParentCycles();
};
