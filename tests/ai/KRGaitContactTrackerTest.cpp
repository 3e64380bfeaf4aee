// The gait contact tracker on small legacy models: touchdown edges, contacts set on a slope,
// planted weights, and a model without a gait table.
#include "ai/KRGaitContactTracker.h"

#include "legacy/assets/V2CarFile.h"
#include "world/core/KRGeometry.h"
#include "support/LegacyCarWriter.h"
#include "support/ModelDeviceScope.h"
#include "support/TempDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

namespace {

using krtest::LegacyCarWriter;

std::unique_ptr<V2CarFile> loadQuietly(const std::filesystem::path& path)
{
    testing::internal::CaptureStdout();
    auto model = std::make_unique<V2CarFile>(path.string());
    model->getGaitTable();
    testing::internal::GetCapturedStdout();
    return model;
}

// A model whose vertices never leave the ground plane: no foot ever lifts, so no table.
std::unique_ptr<V2CarFile> flatModel(const krtest::TempDirectory& folder)
{
    LegacyCarWriter flat;
    flat.name("Flat");
    flat.vertex({0, 0, 0}).vertex({4, 0, 0}).vertex({0, 0, 4}).vertex({4, 0, 4}).face(0, 1, 2).face(1, 3, 2).texture(1);
    flat.animation("WALK", 10, std::vector<std::vector<glm::vec3>>(4, {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}, {4, 0, 4}}));
    return loadQuietly(flat.writeTo(folder / "FLAT.CAR"));
}

float slope(float x, float z)
{
    return 0.5f * x - 0.25f * z + 3.0f;
}

// The clusters whose touchdown falls on this frame of the clip.
std::vector<int> touchdownsAt(const KRGaitTable& table, const std::string& clip, int frame)
{
    std::vector<int> clusters;
    for (int c = 0; c < static_cast<int>(table.clusters.size()); ++c) {
        const std::vector<int>& frames = *table.contactFrames(clip, c);
        if (std::binary_search(frames.begin(), frames.end(), frame)) clusters.push_back(c);
    }
    return clusters;
}

TEST(KRGaitContactTracker, TouchdownsFollowTheAnimatedFramesAndWrapToFrameZero)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto model = loadQuietly(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRGaitContactTracker tracker;
    tracker.bind(model.get());
    ASSERT_NE(tracker.table(), nullptr);
    const KRGaitTable& table = *tracker.table();
    const int frames = table.bakedClips.at("WALK").frameCount;
    EXPECT_TRUE(tracker.drivesFootsteps("WALK"));
    EXPECT_FALSE(tracker.drivesFootsteps("FLY")) << "a clip the table never baked";

    std::vector<int> edges;
    EXPECT_FALSE(tracker.stepEdges("WALK", 0, edges)) << "the first frame of a clip never steps";
    int steps = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        const int shown = frame % frames;
        edges.clear();
        const bool stepped = tracker.stepEdges("WALK", shown, edges);
        EXPECT_EQ(edges, touchdownsAt(table, "WALK", shown)) << "frame " << shown;
        EXPECT_EQ(stepped, !edges.empty()) << "frame " << shown;
        steps += static_cast<int>(edges.size());
        edges.clear();
        EXPECT_FALSE(tracker.stepEdges("WALK", shown, edges)) << "the same frame twice, frame " << shown;
        EXPECT_TRUE(edges.empty());
    }
    EXPECT_GE(steps, 2) << "both feet come down once a cycle";

    edges.clear();
    EXPECT_FALSE(tracker.stepEdges("RUN", 5, edges)) << "a new clip starts without a footstep";
    tracker.bind(model.get());
    EXPECT_FALSE(tracker.stepEdges("RUN", 5, edges)) << "binding the same model keeps the clip";
}

TEST(KRGaitContactTracker, ContactsStandOnTheSlopeWithTheBodysAxesAndAFloorRadius)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto model = loadQuietly(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRGaitContactTracker tracker;
    tracker.bind(model.get());
    glm::mat4 transform = glm::translate(glm::mat4(1.0f), glm::vec3(100.0f, 40.0f, -60.0f));
    transform = glm::rotate(transform, 0.6f, glm::vec3(0.0f, 1.0f, 0.0f));
    transform = glm::scale(transform, glm::vec3(1.0f / 16.0f));
    struct Case {
        float worldScale;
        float bend;
    };
    for (const Case& c : {Case{1.0f / 16.0f, 0.0f}, Case{0.001f, 0.3f}}) {
        tracker.resolve("WALK", 3, 4, 0.5f, transform, c.worldScale, c.bend, 0.0f, slope);
        ASSERT_TRUE(tracker.valid());
        const std::size_t n = tracker.samples().size();
        ASSERT_EQ(n, tracker.table()->clusters.size());
        ASSERT_EQ(tracker.contactPositions().size(), n);
        float lowest = 1e9f;
        for (std::size_t i = 0; i < n; ++i) {
            const glm::vec3& at = tracker.contactPositions()[i];
            EXPECT_FLOAT_EQ(at.y, slope(at.x, at.z)) << "contact " << i;
            EXPECT_NEAR(at.x, 100.0f, 20.0f) << "placed by the body transform";
            EXPECT_GE(tracker.contactRadii()[i], 0.3f);
            const std::array<float, 4> axes = tracker.contactAxes()[i];
            EXPECT_FLOAT_EQ(axes[0], transform[0][0]);
            EXPECT_FLOAT_EQ(axes[1], transform[0][2]);
            EXPECT_FLOAT_EQ(axes[2], transform[2][0]);
            EXPECT_FLOAT_EQ(axes[3], transform[2][2]);
            const glm::vec3 bent = KRGeometry::ApplyBend(tracker.samples()[i].position, c.bend, 0.0f);
            const glm::vec3 world = glm::vec3(transform * glm::vec4(bent, 1.0f));
            EXPECT_NEAR(at.x, world.x, 1e-4f);
            EXPECT_NEAR(at.z, world.z, 1e-4f);
            lowest = std::min(lowest, world.y - slope(world.x, world.z));
        }
        EXPECT_NEAR(tracker.lowestClearance(), lowest, 1e-4f);
        if (c.worldScale < 0.01f) {
            for (float radius : tracker.contactRadii()) EXPECT_FLOAT_EQ(radius, 0.3f) << "a tiny model keeps the floor";
        }
    }
    tracker.clear();
    EXPECT_FALSE(tracker.valid());
    EXPECT_TRUE(tracker.contactPositions().empty());
}

TEST(KRGaitContactTracker, AFootBlendedNearTheGroundIsPlantedAndOneHigherIsNot)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto model = loadQuietly(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRGaitContactTracker tracker;
    tracker.bind(model.get());
    const KRGaitTable::BakedClip& walk = tracker.table()->bakedClips.at("WALK");
    const int n = static_cast<int>(tracker.table()->clusters.size());
    // A frame where cluster 0 is (nearly) down and the next one where it has lifted above 0.125.
    const auto heightAt = [&](int frame) { return walk.heights[(frame % walk.frameCount) * n]; };
    int down = -1;
    for (int f = 0; f < walk.frameCount && down < 0; ++f) {
        if (heightAt(f) <= 0.01f && heightAt(f + 1) >= 0.15f) down = f;
    }
    ASSERT_GE(down, 0);
    const float from = heightAt(down);
    const float to = heightAt(down + 1);
    struct Case {
        float height;   // of cluster 0, blended
        float weight;
        bool planted;
    };
    for (const Case& c : {Case{0.05f, 0.8f, true}, Case{0.125f, 0.5f, false}}) {
        tracker.resolve("WALK", down, down + 1, (c.height - from) / (to - from), glm::mat4(1.0f), 1.0f, 0.0f, 0.0f, slope);
        EXPECT_NEAR(tracker.contactWeights()[0], c.weight, 1e-4f) << c.height;
        std::vector<int> planted;
        tracker.plantedNow(planted);
        EXPECT_EQ(std::count(planted.begin(), planted.end(), 0), c.planted ? 1 : 0) << c.height;
    }
}

TEST(KRGaitContactTracker, AModelWithoutATableStepsNowhereButStillHasShapes)
{
    krtest::ModelDeviceScope devices;
    krtest::TempDirectory folder;
    const auto flat = flatModel(folder);
    const auto body = loadQuietly(LegacyCarWriter::rigidBody().writeTo(folder / "BODY.CAR"));
    KRGaitContactTracker tracker;
    EXPECT_EQ(tracker.shapes(), nullptr) << "unbound";
    tracker.bind(body.get());
    tracker.resolve("WALK", 0, 1, 0.0f, glm::mat4(1.0f), 1.0f, 0.0f, 0.0f, slope);
    ASSERT_TRUE(tracker.valid());

    tracker.bind(flat.get());
    EXPECT_FALSE(tracker.valid()) << "another model forgets the last pose";
    EXPECT_TRUE(tracker.contactPositions().empty());
    EXPECT_EQ(tracker.table(), nullptr);
    EXPECT_NE(tracker.shapes(), nullptr);
    EXPECT_FALSE(tracker.drivesFootsteps("WALK"));
    std::vector<int> edges;
    EXPECT_FALSE(tracker.stepEdges("WALK", 0, edges));
    EXPECT_FALSE(tracker.stepEdges("WALK", 2, edges));
    EXPECT_TRUE(edges.empty());
    tracker.resolve("WALK", 0, 1, 0.5f, glm::mat4(1.0f), 1.0f, 0.0f, 0.0f, slope);
    EXPECT_FALSE(tracker.valid());
    EXPECT_TRUE(tracker.samples().empty());
}

} // namespace
