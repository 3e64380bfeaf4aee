// glTF node animation: the key search, each interpolation on hand-computed values (rotations
// slerped along the shorter arc, translations and scales blended straight even when their keys
// happen to be unit length), morph weights, and playing on a node tree: looping, holding the
// end, world matrices through parents and poses read back from written files.
#include "support/GltfWriter.h"
#include "support/TempDirectory.h"
#include "world/KRGLTFLoader.h"
#include "world/KRGLTFNodeTree.h"

#include <glm/gtc/constants.hpp>
#include <glm/gtc/epsilon.hpp>

#include <gtest/gtest.h>

namespace {

constexpr float kClose = 1e-5f;

void expectNear4(const glm::vec4& actual, const glm::vec4& expected)
{
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, kClose)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w << ")";
}

void expectNear3(const glm::vec3& actual, const glm::vec3& expected)
{
    expectNear4(glm::vec4(actual, 0.0f), glm::vec4(expected, 0.0f));
}

KRGLTFAnimationSampler samplerOf(std::vector<float> times, std::vector<glm::vec4> values,
                                 std::string interpolation = "LINEAR")
{
    KRGLTFAnimationSampler sampler;
    sampler.times = std::move(times);
    sampler.values = std::move(values);
    sampler.interpolation = std::move(interpolation);
    return sampler;
}

TEST(GltfAnimationKeys, KeySearchClampsIntoTheKeysAndFindsThePairAround)
{
    const KRGLTFAnimationSampler even = samplerOf({0, 1, 2}, {});
    const KRGLTFAnimationSampler late = samplerOf({0.5f, 1}, {});
    const struct {
        const KRGLTFAnimationSampler& sampler;
        float time;
        KRGLTFKeyPair pair;
    } cases[] = {
        {even, 1.5f, {1, 2}}, {even, 1.0f, {1, 2}}, {even, 5.0f, {2, 2}}, {even, -1.0f, {0, 1}},
        {late, 0.2f, {0, 0}}, {samplerOf({}, {}), 3.0f, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(KRGLTFAnimation::findKeyframes(c.sampler, c.time), c.pair);
    }
}

struct SampleCase {
    const char* name;
    const char* path;
    KRGLTFAnimationSampler sampler;
    float time;
    glm::vec4 expected;
};

TEST(GltfAnimationSampling, EachChannelKindGivesItsHandComputedValue)
{
    const float half = std::sqrt(0.5f);
    const float eighth = glm::pi<float>() / 8.0f;
    const SampleCase cases[] = {
        // Unit-length translation keys are blended straight, through the origin, not turned.
        {"unit translation", "translation", samplerOf({0, 1}, {{0, 1, 0, 0}, {0, -1, 0, 0}}), 0.5f, {0, 0, 0, 0}},
        {"unit scale", "scale", samplerOf({0, 1}, {{1, 0, 0, 0}, {0, 1, 0, 0}}), 0.5f, {0.5f, 0.5f, 0, 0}},
        {"translation past the end", "translation", samplerOf({0, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}}),
         5.0f, {3, 0, 0, 0}},
        {"translation between keys", "translation", samplerOf({0, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}}),
         1.5f, {2, 0, 0, 0}},
        {"step holds the key before", "translation",
         samplerOf({0, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}, {3, 0, 0, 0}}, "STEP"), 1.9f, {1, 0, 0, 0}},
        {"step rotation is not turned", "rotation", samplerOf({0, 1}, {{0, 0, 0, 1}, {0, 0, 1, 0}}, "STEP"), 0.9f,
         {0, 0, 0, 1}},
        {"quarter turn halfway", "rotation", samplerOf({0, 1}, {{0, 0, 0, 1}, {0, 0, half, half}}), 0.5f,
         {0, 0, std::sin(eighth), std::cos(eighth)}},
        // Opposite quaternions are the same orientation: the shorter arc is no turn at all.
        {"opposite quaternions", "rotation", samplerOf({0, 1}, {{0, 0, 0, 1}, {0, 0, 0, -1}}), 0.5f, {0, 0, 0, 1}},
        {"half turn the short way", "rotation", samplerOf({0, 2}, {{0, 0, 0, 1}, {0, 0, -half, -half}}), 1.0f,
         {0, 0, std::sin(eighth), std::cos(eighth)}},
        {"rotation comes out unit length", "rotation", samplerOf({0, 1}, {{0, 0, 0, 2}, {0, 0, 0, 2}}), 0.5f,
         {0, 0, 0, 1}},
        // Fewer values than keys: the last value repeats, nothing past the list is read.
        {"short value list", "translation", samplerOf({0, 1, 2}, {{0, 0, 0, 0}, {1, 0, 0, 0}}), 1.5f, {1, 0, 0, 0}},
        {"no values", "translation", samplerOf({0, 1}, {}), 0.5f, {0, 0, 0, 0}},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        KRGLTFAnimation animation;
        animation.samplers.push_back(c.sampler);
        expectNear4(animation.sample({0, c.path, 0}, c.time), c.expected);
    }
}

TEST(GltfAnimationSampling, ChannelsWithoutASamplerGiveZero)
{
    KRGLTFAnimation animation;
    animation.samplers.push_back(samplerOf({0, 1}, {{1, 1, 1, 1}, {1, 1, 1, 1}}));
    EXPECT_EQ(animation.sample({0, "translation", 1}, 0.5f), glm::vec4(0.0f));
    EXPECT_EQ(animation.sample({0, "translation", -1}, 0.5f), glm::vec4(0.0f));
}

TEST(GltfAnimationSampling, MorphWeightsBlendBetweenKeysAndHoldTheLastKey)
{
    KRGLTFAnimationSampler sampler = samplerOf({0, 1}, {});
    sampler.weightsPerKey = 3;
    sampler.weights = {0, 1, 2, 10, 11, 12};
    KRGLTFAnimation animation;
    animation.samplers.push_back(sampler);
    std::vector<float> weights;
    animation.sampleWeights({0, "weights", 0}, 5.0f, weights);
    EXPECT_EQ(weights, (std::vector<float>{10, 11, 12}));
    animation.sampleWeights({0, "weights", 0}, 0.25f, weights);
    EXPECT_EQ(weights, (std::vector<float>{2.5f, 3.5f, 4.5f}));
    animation.samplers[0].interpolation = "STEP";
    animation.sampleWeights({0, "weights", 0}, 0.75f, weights);
    EXPECT_EQ(weights, (std::vector<float>{0, 1, 2}));

    std::vector<float> untouched{7};
    animation.samplers[0].weightsPerKey = 0;
    animation.sampleWeights({0, "weights", 0}, 0.5f, untouched);
    EXPECT_EQ(untouched, std::vector<float>{7});
}

KRGLTFNode nodeAt(const glm::vec3& translation, std::vector<int> children = {})
{
    KRGLTFNode node;
    node.children = std::move(children);
    node.restTranslation = node.translation = translation;
    return node;
}

// A parent at (0, 0, 5) turning about y from rest to a half turn over 2 s, with a child one unit
// along x; and a second animation that moves the parent up over 1 s.
KRGLTFNodeTree turningParent()
{
    std::vector<KRGLTFNode> nodes{nodeAt({0, 0, 5}, {1}), nodeAt({1, 0, 0})};
    nodes[1].parent = 0;
    auto turn = std::make_shared<KRGLTFAnimation>();
    turn->name = "turn";
    turn->samplers.push_back(samplerOf({0, 1, 2}, {{0, 0, 0, 1}, {0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}, {0, 1, 0, 0}}));
    turn->channels.push_back({0, "rotation", 0});
    turn->computeDuration();
    auto lift = std::make_shared<KRGLTFAnimation>();
    lift->name = "lift";
    lift->samplers.push_back(samplerOf({0, 1}, {{0, 0, 5, 0}, {0, 4, 5, 0}}));
    lift->channels.push_back({0, "translation", 0});
    lift->channels.push_back({7, "translation", 0}); // outside the node list: ignored
    lift->computeDuration();
    return KRGLTFNodeTree(std::move(nodes), {0}, {turn, lift});
}

glm::vec3 childPosition(const KRGLTFNodeTree& tree) { return glm::vec3(tree.nodes()[1].worldMatrix[3]); }

TEST(GltfNodeAnimation, PlayingPosesNodesAndCarriesChildrenThroughTheirParents)
{
    KRGLTFNodeTree tree = turningParent();
    expectNear3(childPosition(tree), {1, 0, 5});
    EXPECT_EQ(tree.getAnimationNames(), (std::vector<std::string>{"turn", "lift"}));

    ASSERT_TRUE(tree.setAnimation("turn"));
    EXPECT_FLOAT_EQ(tree.getAnimationDuration(), 2.0f);
    const struct {
        float step;
        glm::vec3 child;
    } poses[] = {{1.0f, {0, 0, 4}}, {0.5f, {-std::sqrt(0.5f), 0, 5 - std::sqrt(0.5f)}}, {0.5f, {-1, 0, 5}}};
    for (const auto& pose : poses) {
        tree.updateAnimation(pose.step);
        SCOPED_TRACE(tree.getAnimationTime());
        expectNear3(childPosition(tree), pose.child);
    }

    ASSERT_TRUE(tree.setAnimation("lift"));
    EXPECT_EQ(tree.getCurrentAnimationName(), "lift");
    tree.updateAnimation(0.5f);
    // Switching poses from the rest pose: the turn of the other animation is gone.
    expectNear3(childPosition(tree), {1, 2, 5});

    EXPECT_FALSE(tree.setAnimation("jump"));
    EXPECT_EQ(tree.getCurrentAnimationName(), "lift");
    EXPECT_TRUE(tree.setAnimation(""));
    EXPECT_EQ(tree.getCurrentAnimationName(), "");
    expectNear3(childPosition(tree), {1, 0, 5});
}

TEST(GltfNodeAnimation, LoopingWrapsTheClockAndAnEndingAnimationHoldsItsLastPose)
{
    KRGLTFNodeTree tree = turningParent();
    ASSERT_TRUE(tree.setAnimation("turn"));
    tree.updateAnimation(5.0f);
    EXPECT_FLOAT_EQ(tree.getAnimationTime(), 1.0f);
    EXPECT_FALSE(tree.isAnimationFinished());
    expectNear3(childPosition(tree), {0, 0, 4});

    tree.looping = false;
    tree.updateAnimation(5.0f);
    EXPECT_FLOAT_EQ(tree.getAnimationTime(), 2.0f);
    EXPECT_TRUE(tree.isAnimationFinished());
    expectNear3(childPosition(tree), {-1, 0, 5});

    KRGLTFNodeTree empty;
    EXPECT_TRUE(empty.setAnimation(""));
    EXPECT_FALSE(empty.setAnimation("turn"));
    EXPECT_FALSE(empty.isAnimationFinished());
}

// Written files played back: a matrix-given node keeps its placement under a rotation channel,
// and a CUBICSPLINE sampler moves between the middle values of its triples.
TEST(GltfNodeAnimation, LoadedDocumentsPlayFromTheirRestPose)
{
    krtest::GltfWriter writer;
    tinygltf::Node placed;
    placed.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1};
    placed.mesh = writer.addMesh({writer.triangle()});
    tinygltf::Node slid;
    slid.mesh = placed.mesh;
    writer.setScene({writer.addNode(placed), writer.addNode(slid)});
    writer.addAnimation("spin", 0, "rotation", {0, 1}, {0, 0, 0, 1, 0, 0, 1, 0}, TINYGLTF_TYPE_VEC4, "LINEAR");
    writer.addAnimation("slide", 1, "translation", {0, 1},
                        {9, 9, 9, 1, 2, 3, 9, 9, 9, 8, 8, 8, 4, 5, 6, 8, 8, 8}, TINYGLTF_TYPE_VEC3, "CUBICSPLINE");
    krtest::TempDirectory folder;
    ASSERT_TRUE(writer.write(folder / "animated.gltf"));
    KRGLTFLoader loader;
    const std::shared_ptr<KRGLTFModelData> model = loader.load(folder / "animated.gltf", 1.0f);
    ASSERT_TRUE(model) << loader.getLastError();
    KRGLTFNodeTree tree(model->nodes, model->rootNodes, model->animations);

    ASSERT_TRUE(tree.setAnimation("spin"));
    tree.updateAnimation(1.0f);
    const glm::mat4& spun = tree.nodes()[0].worldMatrix;
    expectNear3(glm::vec3(spun[3]), {5, 0, 0});
    expectNear3(glm::vec3(spun * glm::vec4(1, 0, 0, 0)), {-1, 0, 0});

    ASSERT_TRUE(tree.setAnimation("slide"));
    tree.updateAnimation(0.5f);
    expectNear3(glm::vec3(tree.nodes()[1].worldMatrix[3]), {2.5f, 3.5f, 4.5f});
}

} // namespace
