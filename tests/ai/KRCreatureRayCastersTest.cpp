// Creatures and remote players as casters of the ray scene's creature structure: a creature is
// placed as a shot would find it (posed on request, a ragdoll's own matrix when externally posed);
// a remote body is held weakly and is not placed once gone or without a mesh.
#include "ai/KRCreatureRayCasters.h"

#include "ai/KRClassicAIController.h"
#include "ai/KRCreatureShotTrace.h"
#include "network/KRRemotePlayerController.h"
#include "support/CreatureMapRig.h"
#include "support/ModelDeviceScope.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

namespace creature_ray_casters_test {

using krtest::CreatureMapRig;
using krtest::CreatureTestWorld;

TEST(KRCreatureRayCasters, ACreatureIsPlacedAsAShotFindsItAndPosedOnRequest)
{
    CreatureMapRig rig;
    rig.load(CreatureTestWorld::Map::Flat);
    auto creature = rig.creature(CreatureTestWorld::record(BehaviorType::AGGRESSIVE_PREDATOR), 100, 100);
    creature->alpha = 0.7f;
    const KRTerrainRayScene::CreatureCaster caster = casterFor(*creature);
    EXPECT_EQ(caster.body, creature.get());
    EXPECT_EQ(caster.position, creature->position);

    KRTerrainRayScene::CreaturePlacement placed;
    ASSERT_TRUE(caster.place(false, placed));
    KRCreaturePose pose;
    ASSERT_TRUE(placeCreature(*creature, nullptr, pose));
    EXPECT_EQ(placed.geometry, creature->getGeometry().get());
    EXPECT_FALSE(placed.externallyPosed);
    const glm::vec4 modelPoint(16.0f, 32.0f, -8.0f, 1.0f);
    const glm::vec3 expected = glm::vec3(pose.rotation * modelPoint) / 16.0f + pose.position;
    EXPECT_LT(glm::distance(glm::vec3(placed.transform * modelPoint), expected), 1e-4f);

    KRGeometry& geometry = *creature->getGeometry();
    for (Vertex& vertex : geometry.vertices) vertex.position = glm::vec3(0.0f);
    ASSERT_TRUE(caster.place(true, placed));
    const std::vector<Vertex> posed = geometry.GetVertices();
    ASSERT_TRUE(poseCreature(*creature, nullptr, pose));
    ASSERT_FALSE(posed.empty());
    for (std::size_t i = 0; i < posed.size(); ++i) ASSERT_EQ(posed[i].position, geometry.GetVertices()[i].position);
    EXPECT_TRUE(std::any_of(posed.begin(), posed.end(), [](const Vertex& v) { return v.position != glm::vec3(0.0f); }))
        << "the mesh was posed";

    geometry.UpdateInstances({glm::translate(glm::mat4(1.0f), glm::vec3(5.0f, 6.0f, 7.0f))});
    geometry.setExternalPose(true);
    ASSERT_TRUE(caster.place(false, placed));
    ASSERT_TRUE(placeCreature(*creature, nullptr, pose));
    EXPECT_TRUE(placed.externallyPosed);
    EXPECT_EQ(placed.transform, pose.instance) << "the ragdoll's own matrix";
    geometry.setExternalPose(false);
}

TEST(KRCreatureRayCasters, ARemoteBodyIsHeldWeaklyAndNeedsAMesh)
{
    krtest::ModelDeviceScope models;
    auto body = std::make_shared<KRRemotePlayerController>(nullptr, nullptr, nullptr, nullptr, "Hr_idle", "HUNTER.CAR");
    body->setPosition({40.0f, 2.0f, 60.0f});
    const KRTerrainRayScene::CreatureCaster caster = casterFor(body);
    EXPECT_EQ(caster.body, body.get());
    EXPECT_EQ(caster.position, glm::vec3(40.0f, 2.0f, 60.0f));
    KRTerrainRayScene::CreaturePlacement placed;
    EXPECT_FALSE(caster.place(false, placed)) << "no mesh";

    std::vector<Vertex> vertices(3);
    vertices[1].position = {1.0f, 0.0f, 0.0f};
    vertices[2].position = {0.0f, 1.0f, 0.0f};
    body->geometry = std::make_shared<KRGeometry>(vertices, std::vector<std::uint32_t>{0, 1, 2}, nullptr, "hunter");
    body->geometry->characterScale = 2.0f;
    body->geometry->instanceMatrices = {glm::translate(glm::mat4(1.0f), glm::vec3(40.0f, 2.0f, 60.0f))};
    ASSERT_TRUE(caster.place(true, placed));
    EXPECT_EQ(placed.geometry, body->geometry.get());
    EXPECT_EQ(placed.transform * glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), glm::vec4(42.0f, 2.0f, 60.0f, 1.0f))
        << "scaled by the model scale, translation kept";

    body.reset();
    EXPECT_FALSE(caster.place(false, placed)) << "gone";
}

} // namespace creature_ray_casters_test
