// What one glTF load reads, before anything reaches the GPU: model vertices and indices per
// triangle primitive with their material record, the node tree and the node animations.
#pragma once
#include "world/KRGLTFAnimation.h"
#include "world/core/IndexedMeshLoader.h"

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Decoded pixels of one glTF texture in one colour space.
struct KRGLTFTextureImage {
    int textureIndex = -1;
    std::vector<std::uint8_t> pixels;
    int width = 0;
    int height = 0;
    int channels = 4;
    bool srgb = false;
};

enum class KRGLTFAlphaMode { Opaque, Mask, Blend };

struct KRGLTFMaterialData {
    std::string name = "default";
    glm::vec4 baseColorFactor{1.0f};
    float metallicFactor = 1.0f;
    float roughnessFactor = 1.0f;
    float normalScale = 1.0f;
    float occlusionStrength = 1.0f;
    glm::vec3 emissiveFactor{0.0f};
    std::shared_ptr<const KRGLTFTextureImage> baseColorTexture;
    std::shared_ptr<const KRGLTFTextureImage> metallicRoughnessTexture;
    std::shared_ptr<const KRGLTFTextureImage> normalTexture;
    std::shared_ptr<const KRGLTFTextureImage> occlusionTexture;
    std::shared_ptr<const KRGLTFTextureImage> emissiveTexture;
    KRGLTFAlphaMode alphaMode = KRGLTFAlphaMode::Opaque;
    float alphaCutoff = 0.5f;
    bool doubleSided = false;
    float worldMapped = 0.0f;
    float triplanar = 0.0f;
    float trimMapped = 0.0f;
    float lodBias = 0.0f;
    float transmissionFactor = 0.0f;
    glm::vec3 attenuationColor{1.0f};
};

struct KRGLTFMorphTarget {
    std::string name;
    std::vector<float> positionDeltas; // three per vertex
    std::vector<float> normalDeltas;   // three per vertex, may be empty
    glm::vec3 minDelta{0.0f};
    glm::vec3 maxDelta{0.0f};
};

struct KRGLTFMeshData {
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<glm::vec4> tangents; // xyz direction, w handedness; empty without TANGENT
    std::vector<KRGLTFMorphTarget> morphTargets;
    std::shared_ptr<KRGLTFMaterialData> material;
    int sourceNode = -1;   // the node whose mesh this primitive belongs to
    int animatedNode = -1; // set when the vertices stay in node space for animation
};

struct KRGLTFNode {
    std::string name;
    int mesh = -1;
    int parent = -1;
    std::vector<int> children;
    glm::vec3 restTranslation{0.0f};
    glm::quat restRotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 restScale{1.0f};
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};
    glm::mat4 worldMatrix{1.0f};

    // translation x rotation x scale of the current pose.
    glm::mat4 localTransform() const;
};

struct KRGLTFModelData {
    std::string name;
    std::vector<KRGLTFMeshData> meshes;
    std::vector<KRGLTFNode> nodes;
    std::vector<int> rootNodes;
    std::vector<std::shared_ptr<KRGLTFAnimation>> animations;

    std::size_t morphTargetCount() const;
};
