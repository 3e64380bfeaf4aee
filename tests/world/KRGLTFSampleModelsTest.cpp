// The Khronos glTF sample models (tests/world/data/gltf, sources and licences in SOURCES.md and
// the READMEs) read by the loader: meshes, nodes, materials, morph targets and animations as the
// files hold them, and the animated triangle played a quarter turn.
#include "world/KRGLTFLoader.h"
#include "world/KRGLTFNodeTree.h"

#include <glm/gtc/epsilon.hpp>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::filesystem::path sampleModel(const std::string& name)
{
    return std::filesystem::path(__FILE__).parent_path() / "data" / "gltf" / name;
}

struct SampleMesh {
    std::size_t vertices;
    std::size_t indices;
    std::size_t morphTargets;
};

struct SampleModel {
    const char* file;
    std::vector<SampleMesh> meshes;
    std::size_t nodes;
    std::vector<int> roots;
    std::vector<std::string> materials; // of the meshes, in order
    bool baseColourTexture;
    float animationDuration;            // 0: no animation
};

TEST(GltfSampleModels, EachLoadsWithTheMeshesNodesMaterialsAndAnimationsItHolds)
{
    const SampleModel models[] = {
        {"Triangle.gltf", {{3, 3, 0}}, 1, {0}, {"default"}, false, 0.0f},
        {"TriangleWithoutIndices.gltf", {{3, 3, 0}}, 1, {0}, {"default"}, false, 0.0f},
        {"AnimatedTriangle.gltf", {{3, 3, 0}}, 1, {0}, {"default"}, false, 1.0f},
        {"SimpleMorph.gltf", {{3, 3, 2}}, 1, {0}, {"default"}, false, 4.0f},
        {"SimpleSkin.gltf", {{10, 24, 0}}, 3, {0, 1}, {"default"}, false, 5.5f},
        {"Box.gltf", {{24, 36, 0}}, 2, {0}, {""}, false, 0.0f},
        // Meshes come in the order the scene reaches them: root 3 holds the outer box.
        {"BoxAnimated.gltf", {{224, 576, 0}, {96, 186, 0}}, 4, {3, 0}, {"outer", "inner"}, false, 3.7083f},
        {"BoxVertexColors.gltf", {{24, 36, 0}}, 1, {0}, {"default"}, false, 0.0f},
        {"BoxTextured.gltf", {{24, 36, 0}}, 3, {0}, {""}, true, 0.0f},
    };
    for (const SampleModel& expected : models) {
        SCOPED_TRACE(expected.file);
        KRGLTFLoader loader;
        const auto model = loader.load(sampleModel(expected.file), 1.0f);
        ASSERT_TRUE(model) << loader.getLastError();
        EXPECT_TRUE(loader.problems().empty());
        ASSERT_EQ(model->meshes.size(), expected.meshes.size());
        for (std::size_t m = 0; m < expected.meshes.size(); ++m) {
            EXPECT_EQ(model->meshes[m].vertices.size(), expected.meshes[m].vertices);
            EXPECT_EQ(model->meshes[m].indices.size(), expected.meshes[m].indices);
            EXPECT_EQ(model->meshes[m].morphTargets.size(), expected.meshes[m].morphTargets);
            EXPECT_EQ(model->meshes[m].material->name, expected.materials[m]);
        }
        EXPECT_EQ(model->meshes[0].material->baseColorTexture != nullptr, expected.baseColourTexture);
        EXPECT_EQ(model->nodes.size(), expected.nodes);
        EXPECT_EQ(model->rootNodes, expected.roots);
        if (expected.animationDuration > 0.0f) {
            ASSERT_EQ(model->animations.size(), 1u);
            EXPECT_NEAR(model->animations[0]->duration, expected.animationDuration, 1e-3f);
        } else {
            EXPECT_TRUE(model->animations.empty());
        }
    }
}

TEST(GltfSampleModels, TheAnimatedTriangleTurnsAQuarterInAQuarterSecond)
{
    KRGLTFLoader loader;
    const auto model = loader.load(sampleModel("AnimatedTriangle.gltf"), 1.0f);
    ASSERT_TRUE(model) << loader.getLastError();
    KRGLTFNodeTree tree(model->nodes, model->rootNodes, model->animations);
    // Its one animation has no name, so it is chosen by position.
    EXPECT_FALSE(tree.setAnimationIndex(1));
    ASSERT_TRUE(tree.setAnimationIndex(0));
    tree.updateAnimation(0.25f);
    const glm::vec3 turned(tree.nodes()[0].worldMatrix * glm::vec4(1, 0, 0, 0));
    EXPECT_TRUE(glm::all(glm::epsilonEqual(turned, glm::vec3(0, 1, 0), 1e-4f)))
        << turned.x << ", " << turned.y << ", " << turned.z;
}

} // namespace
