// A rigid skeleton recovered from a legacy model's vertex animation: each usable owner group
// of vertices is a bone, joints are fitted where two groups' motions agree, the bones are
// linked into a tree by their best joints, and every vertex follows one bone. A rig sidecar
// can name bones, correct joints, weld groups and blend skin across joints.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

struct KRRigSpec;

class KRCarSkeleton {
public:
    // One clip of the model: its vertex positions frame by frame, in bind-pose units.
    struct ClipSource {
        std::string name;
        int frameCount = 0;
        std::function<glm::vec3(int frame, int vertex)> vertexAt;
    };

    // What a skeleton is built from (borrowed; the skeleton copies what it keeps).
    struct BuildInput {
        int vertexCount = 0;
        const glm::vec3* positions = nullptr;      // bind pose, legacy coordinates doubled
        const std::int16_t* owners = nullptr;      // owner number per vertex
        const std::uint32_t* indices = nullptr;    // three per triangle, all valid
        int triangleCount = 0;
        const ClipSource* clips = nullptr;
        int clipCount = 0;
        int maxFrames = 160;                       // most frames sampled; 0 or less means 160
    };

    struct Bone {
        int owner = -1;            // legacy owner number of the group
        int parent = -1;           // −1 for the root and for bones the tree did not reach
        glm::vec3 joint{0.0f};     // joint with the parent, bind-pose coordinates
        float residual = 0.0f;     // RMS disagreement of the two motions at the joint
        float conditioning = 0.0f; // near 0 for a hinge, near 1 for a pinned joint
        bool guessed = false;      // the fit was unusable and the first estimate was kept
    };

    // The skeleton, or none when the input cannot give at least two connected bones.
    static std::unique_ptr<KRCarSkeleton> build(const BuildInput& input);

    int boneForVertex(int vertex) const;
    int boneForOwner(int owner) const;
    const std::vector<int>& rigidCore(int bone) const;
    const std::string& boneName(int bone) const;
    int boneNamed(const std::string& name) const;
    // One rigid bind-to-frame transform per bone; false (matrices untouched) for a bad frame.
    bool sampleBoneTransforms(const ClipSource& clip, int frame, std::vector<glm::mat4>& matrices) const;
    // Each bone's joint point in that frame; false as sampleBoneTransforms.
    bool resolveJoints(const ClipSource& clip, int frame, std::vector<glm::vec3>& points) const;
    std::size_t memoryFootprint() const;
    int vertexCount() const { return static_cast<int>(bindPositions.size()); }

    // Applies a rig sidecar; returns one note per change or refusal.
    std::vector<std::string> applyRig(const KRRigSpec& spec);
    // Turns the rig's blend distances into two-bone skin weights; appends notes.
    void computeSkin(const KRRigSpec& spec, std::vector<std::string>& notes);

    std::vector<Bone> bones;
    std::vector<std::vector<int>> boneVertices;   // per bone: every vertex that follows it
    std::vector<std::vector<int>> groupVertices;  // per bone: its own owner group
    std::vector<int> vertexBone;                  // per vertex: its bone, −1 none
    std::vector<std::int16_t> owners;
    std::vector<std::string> names;
    glm::vec3 facing{0.0f};
    bool hasFacing = false;
    bool frontLegLeft = false;
    bool hasFrontLeg = false;
    std::vector<int> skinBone, skinBone2;
    std::vector<float> skinWeight, skinWeight2;
    std::vector<std::vector<int>> rigidCores;
    std::vector<glm::vec3> bindPositions;
    std::vector<int> boneOrder;                   // bones reached from the root, breadth first
    int root = 0;

private:
    int childCount(int bone) const;
    bool chainReaches(int bone, int target) const;
};
