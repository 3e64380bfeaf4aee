// Forty bodies walking around the viewer, posed for the map ray scene on a real worker pool over
// many frames: every pose writes only its own body's mesh and slot, and the scene's structures
// are built on the calling thread afterwards. Run under ThreadSanitizer by scripts/fuzz.
#include "ai/KRThreadPool.h"
#include "render/KRMapRayScene.h"
#include "support/RecordingDevice.h"
#include "world/core/KRGeometry.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kBodies = 40;
constexpr int kFrames = 24;

struct WalkingBody {
    KRGeometry mesh;
    glm::vec3 position{0.0f};
    std::atomic<int> poses{0};
    std::thread::id posedOn;
};

// A one-triangle mesh posed by moving its corners with the body's stride.
void pose(WalkingBody& body, int frame)
{
    const float stride = std::sin(static_cast<float>(frame) * 0.3f);
    body.mesh.vertices[0].position = body.position;
    body.mesh.vertices[1].position = body.position + glm::vec3(1.0f, stride, 0.0f);
    body.mesh.vertices[2].position = body.position + glm::vec3(0.0f, 1.0f, stride);
    body.posedOn = std::this_thread::get_id();
    ++body.poses;
}

} // namespace

TEST(RayScenePosingConcurrency, BodiesPosedOnTheWorkerPoolEachWriteOnlyTheirOwnMesh)
{
    krtest::RecordingDevice device;
    device.capabilities.rayQueries = true;
    KRThreadPool pool(3);
    KRMapRayScene::setPoseRunner([&pool](std::size_t count, const std::function<void(std::size_t)>& body) {
        pool.parallelFor(count, [&body](std::size_t index) { body(index); });
    });
    testing::internal::CaptureStdout();
    KRMapRayScene scene(device, {}, nullptr);
    testing::internal::GetCapturedStdout();

    std::vector<std::unique_ptr<WalkingBody>> bodies;
    for (int i = 0; i < kBodies; ++i) {
        auto body = std::make_unique<WalkingBody>();
        body->mesh.vertices.resize(3);
        body->mesh.indices = {0, 1, 2};
        bodies.push_back(std::move(body));
    }
    int frame = 0;
    std::vector<KRMapRayScene::CreatureCaster> casters;
    for (auto& body : bodies) {
        KRMapRayScene::CreatureCaster caster;
        caster.body = body.get();
        WalkingBody* walker = body.get();
        caster.place = [walker, &frame](bool posing, KRMapRayScene::CreaturePlacement& placement) {
            if (posing) pose(*walker, frame);
            placement.geometry = &walker->mesh;
            placement.transform[3] = glm::vec4(walker->position, 1.0f);
            return true;
        };
        casters.push_back(std::move(caster));
    }
    for (frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kBodies; ++i) {
            const float angle = static_cast<float>(i) * 0.157f + static_cast<float>(frame) * 0.05f;
            const float reach = 5.0f + static_cast<float>((i * 7 + frame) % kBodies);
            bodies[static_cast<std::size_t>(i)]->position = {reach * std::cos(angle), 0.0f, reach * std::sin(angle)};
            casters[static_cast<std::size_t>(i)].position = bodies[static_cast<std::size_t>(i)]->position;
        }
        scene.updateCreatures(casters, glm::vec3(0.0f), 1000.0f);
    }
    KRMapRayScene::setPoseRunner(nullptr);
    pool.shutdown();

    int poses = 0;
    for (const auto& body : bodies) poses += body->poses.load();
    EXPECT_GE(poses, (kFrames - 7) * 8) << "the eight nearest are posed every frame once all are cached";
    EXPECT_LE(poses, kFrames * 16) << "never more than sixteen a frame";
    EXPECT_EQ(scene.creatureInstances(), static_cast<unsigned>(kBodies)) << "all forty cached after seven frames";
}
