// The planar water reflection on the recording device over a fixture map with a pond (level 100)
// and a strip of a second water body (level 160): capture sizes, the mirror geometry, the capture
// decision over frames (interval reuse, the 45-frame hold, a level change waiting for the fade,
// diving under the surface), capture targets the device refuses, and the creatures and remote
// bodies mirrored into a capture.
#include "render/KRWaterReflection.h"
#include "render/KRWaterReflectionPhase.h"

#include "TerrainMapFixture.h"

#include "config/KRGameConfiguration.h"
#include "legacy/KRSimpleGeometry.h"
#include "platform/Camera.h"
#include "render/KRCharacterRenderPass.h"
#include "rhi/ShaderProgram.h"
#include "player/core/Transform.h"
#include "world/TerrainRenderer.h"
#include "world/core/KRGeometry.h"

#include <algorithm>
#include <cstring>

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace water_reflection_test {

using krtest::LegacyMapWriter;
using krtest::LegacyRscWriter;

constexpr int kStripX = 20;
const glm::vec3 kOverPond(10 * 16 + 8, 300, 10 * 16 + 8);
const glm::vec3 kOverStrip(kStripX * 16 + 8, 300, 100 * 16 + 8);

TEST(KRWaterReflectionSizes, ScreenDividedByDetailDoubledUnderWaterNeverBelowTheMinimum)
{
    struct Case {
        int detail, screenWidth, screenHeight;
        bool underside;
        int width, height;
    } cases[] = {
        {0, 800, 600, false, 256, 144},   {0, 800, 600, true, 266, 200},    {1, 1920, 1080, false, 480, 270},
        {1, 1920, 1080, true, 960, 540},  {2, 1920, 1080, false, 960, 540}, {2, 1920, 1080, true, 1920, 1080},
        {0, 3840, 2160, false, 640, 360},
    };
    for (const Case& c : cases) {
        int width = 0;
        int height = 0;
        KRWaterReflectionPhase::targetSize(c.detail, c.screenWidth, c.screenHeight, c.underside, width, height);
        EXPECT_EQ(width, c.width) << c.detail << " " << c.screenWidth << " under " << c.underside;
        EXPECT_EQ(height, c.height) << c.detail << " " << c.screenWidth << " under " << c.underside;
    }
    EXPECT_FLOAT_EQ(KRWaterReflectionPhase::lodBiasFor(144, 1080), 0.0f);
    EXPECT_NEAR(KRWaterReflectionPhase::lodBiasFor(1080, 1080), std::log2(1.0f / 1.5f / 0.1953125f), 1e-5f);
}

TEST(KRWaterReflectionMirror, TheMirroredCameraAndClipPlanesFollowTheLevelAndSide)
{
    krtest::RecordingDevice device;
    KRWaterReflection reflection(device, 256, 144);
    reflection.waterLevel = 10.0f;
    Camera camera({5, 30, 7}, glm::radians(60.0f), 4.0f / 3.0f, 1.0f, 1000.0f);
    camera.setOrientation(glm::normalize(glm::vec3(0, -1, 1)), glm::normalize(glm::vec3(0, 1, 1)));
    const Camera mirrored = reflection.makeReflectedCamera(camera);
    EXPECT_EQ(mirrored.position, glm::vec3(5, -10, 7));
    EXPECT_NEAR(glm::distance(mirrored.forward, glm::normalize(glm::vec3(0, 1, 1))), 0.0f, 1e-5f);
    EXPECT_NEAR(mirrored.projection[1][1], camera.projection[1][1] / 1.5f, 1e-4f) << "field of view widened";
    // A point above the water and its mirror image land on the same pixel.
    const glm::vec4 real = camera.projection * camera.getViewMatrix() * glm::vec4(5, 14, 40, 1);
    const glm::vec4 image = reflection.getReflectionVP(camera) * glm::vec4(5, 6, 40, 1);
    EXPECT_NEAR(real.x / real.w, image.x / image.w * 1.5f, 1e-3f);

    reflection.floorDepth = 16.0f;
    EXPECT_EQ(reflection.clipPlane(), glm::vec4(0, 1, 0, -9.5f));
    EXPECT_EQ(reflection.clipFloor(), glm::vec4(0.0f));
    reflection.underside = true;
    EXPECT_EQ(reflection.clipPlane(), glm::vec4(0, -1, 0, 10.5f));
    EXPECT_EQ(reflection.clipFloor(), glm::vec4(0, 1, 0, 6.0f));
}

// A body that notes the state it is drawn with and the height of each camera it is prepared for.
class MirroredBody final : public KRCharacterRenderPass::Body {
public:
    MirroredBody(KRGeometry* model, glm::vec3 at) : m_model(model), m_at(at) {}
    std::vector<float> preparedFor; // camera heights
    std::vector<KRRhiFixedFunction> drawnWith;

    KRGeometry* geometry() const override { return m_model; }
    glm::vec3 position() const override { return m_at; }
    void worldBox(glm::vec3& minimum, glm::vec3& maximum) const override
    {
        minimum = m_at - glm::vec3(1.0f);
        maximum = m_at + glm::vec3(1.0f);
    }
    void prepareForRender(Transform&, const Camera& camera, double time) override
    {
        EXPECT_EQ(time, -1.0) << "no animation step";
        preparedFor.push_back(camera.position.y);
    }
    void render(const KRRhiFixedFunction* state) override { drawnWith.push_back(*state); }
    void renderFur(const KRRhiFixedFunction*, float, bool) override {}
    void setRainIntensity(float) override {}
    void setUnderwaterState(float, const glm::vec3&, float, float) override {}

private:
    KRGeometry* m_model;
    glm::vec3 m_at;
};

struct ReflectionScene : testing::Test {
    krtest::TerrainMapFixture fixture;
    std::shared_ptr<V2MapFile> map;
    std::unique_ptr<TerrainRenderer> terrain;
    std::unique_ptr<KRWaterReflection> reflection;
    std::unique_ptr<KRWaterReflectionPhase> phase;
    KRGameConfiguration configuration;
    Transform terrainTransform;
    std::int32_t screenWidth = 800;
    std::int32_t screenHeight = 600;
    Camera camera{kOverPond, glm::radians(60.0f), 4.0f / 3.0f, 1.0f, 4000.0f};
    std::vector<KRCharacterRenderPass::Body*> creatures;
    std::optional<KRWaterReflectionPhase::NetworkBodies> network;

    void SetUp() override
    {
        KRGeometry::setShaderDevice(&fixture.device);
        KRSimpleGeometry::setShaderDevice(&fixture.device);
        LegacyRscWriter rsc(4);
        rsc.water(0, 25, 1.0f, 0).water(0, 40, 1.0f, 0);
        LegacyMapWriter writer(KRMapType::Small);
        writer.water(10, 10, 0);
        for (int z = 0; z < krtest::kTerrainSide; ++z) writer.water(kStripX, z, 1);
        testing::internal::CaptureStdout();
        fixture.loadResources(rsc);
        KRTerrainRendererOptions options;
        options.basePath = fixture.folder.path().string();
        map = fixture.load(writer);
        terrain = std::make_unique<TerrainRenderer>(fixture.device, map, fixture.resources, options);
        testing::internal::GetCapturedStdout();
        configuration.video.waterReflectionDetail = 0;
        lookDown(kOverPond);
    }
    void TearDown() override
    {
        phase.reset();
        reflection.reset();
        terrain.reset();
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRSimpleGeometry::setShaderDevice(nullptr);
    }

    void makePhase()
    {
        testing::internal::CaptureStdout();
        reflection = std::make_unique<KRWaterReflection>(fixture.device, 256, 144);
        reflection->initialize();
        testing::internal::GetCapturedStdout();
        KRWaterReflectionPhase::Dependencies dependencies;
        dependencies.reflection = reflection.get();
        dependencies.terrain = [this] { return terrain.get(); };
        dependencies.map = [this] { return map.get(); };
        dependencies.resources = [this] { return fixture.resources.get(); };
        dependencies.terrainTransform = &terrainTransform;
        dependencies.configuration = &configuration;
        dependencies.screenWidth = &screenWidth;
        dependencies.screenHeight = &screenHeight;
        dependencies.creatures = [this] { return creatures; };
        dependencies.network = [this] { return network; };
        phase = std::make_unique<KRWaterReflectionPhase>(std::move(dependencies));
    }

    void lookDown(const glm::vec3& at)
    {
        camera.SetPos(at);
        camera.setOrientation(glm::normalize(glm::vec3(0.01f, -1.0f, 0.0f)), glm::vec3(0, 0, -1));
    }
    void lookUp() { camera.setOrientation(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0, 0, -1)); }

    int captures() const
    {
        return static_cast<int>(std::count_if(fixture.device.passes.begin(), fixture.device.passes.end(), [](const auto& p) {
            return p.desc.label != nullptr && std::strcmp(p.desc.label, "Water reflection") == 0;
        }));
    }

    // Runs one frame; 'c' when it drew a capture, 'r' when it reused one, '-' otherwise.
    char frame(double seconds = 0.125)
    {
        const int before = captures();
        const std::uint64_t reused = phase->reusedFrames();
        testing::internal::CaptureStdout();
        phase->run({&camera, seconds, true});
        testing::internal::GetCapturedStdout();
        return captures() > before ? 'c' : phase->reusedFrames() > reused ? 'r' : '-';
    }
    std::string frames(int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i) out += frame();
        return out;
    }
};

TEST_F(ReflectionScene, AnIntervalOfThreeCapturesOnceEveryThreeFramesAndTheReportAgrees)
{
    configuration.video.waterReflectionInterval = 3;
    makePhase();
    EXPECT_EQ(frames(7), "crrcrrc");
    testing::internal::CaptureStdout();
    phase->report();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[WaterReflection] ran 7 (4 reusing the last capture) / skipped 0 frames (0% skipped)\n");
    EXPECT_EQ(phase->ranFrames(), 0u) << "the report starts the counters again";
}

TEST_F(ReflectionScene, CapturingGoesOnFortyFourFramesAfterTheWaterLeftTheView)
{
    makePhase();
    EXPECT_EQ(frame(), 'c');
    lookUp();
    EXPECT_EQ(frames(44), std::string(44, 'c'));
    EXPECT_EQ(frame(), '-');
    EXPECT_EQ(terrain->reflectionBlend, phase->fade());
}

TEST_F(ReflectionScene, ANewWaterLevelWaitsUntilTheOldReflectionHasFadedOut)
{
    makePhase();
    EXPECT_EQ(frames(3), "ccc");
    EXPECT_EQ(phase->fade(), 0.75f);
    lookDown(kOverStrip);
    EXPECT_EQ(frames(3), "---") << "fading out from 0.75 by 0.25 a frame";
    EXPECT_EQ(phase->fade(), 0.0f);
    EXPECT_EQ(frame(), 'c') << "the new level taken at fade 0";
    EXPECT_EQ(reflection->waterLevel, 160.0f);
}

TEST_F(ReflectionScene, DivingDoublesTheCaptureAndClearsToTheWaterFog)
{
    makePhase();
    EXPECT_EQ(frames(2), "cc");
    EXPECT_EQ(reflection->width, 256);
    camera.SetPos({kOverPond.x, 99.0f, kOverPond.z});
    camera.setOrientation(glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(0, 0, -1));
    EXPECT_EQ(frame(), 'c');
    EXPECT_EQ(reflection->width, 266);
    EXPECT_EQ(reflection->height, 200);
    EXPECT_TRUE(reflection->underside);
    EXPECT_EQ(phase->fade(), 0.25f) << "restarted from 0";
    const glm::vec3 fog = terrain->getPrimaryWaterFogColor();
    EXPECT_EQ(fixture.device.passes.back().desc.color[0].clear, (std::array<float, 4>{fog.r, fog.g, fog.b, 0.0f}));
}

TEST_F(ReflectionScene, RefusedCaptureTargetsSkipTheCaptureFadeOutAndAreTriedAgainLater)
{
    fixture.device.refuseSamplesAbove = 0;
    makePhase();
    EXPECT_FALSE(reflection->ready());
    const auto result = phase->run({&camera, 0.125, true});
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(captures(), 0);
    EXPECT_EQ(phase->fade(), 0.0f);
    fixture.device.refuseSamplesAbove = 1 << 30;
    const std::string waiting = frames(KRWaterReflectionPhase::kTargetRetryFrames);
    EXPECT_EQ(waiting, std::string(KRWaterReflectionPhase::kTargetRetryFrames, '-'));
    EXPECT_EQ(frame(), 'c') << "made on the next try";
    EXPECT_TRUE(reflection->ready());
}

TEST_F(ReflectionScene, OnlyCreaturesNearReachingAboveTheMirrorAndInItsViewAreMirroredThenPreparedAgain)
{
    const auto model = std::make_shared<KRGeometry>(
        std::vector<Vertex>(3), std::vector<std::uint32_t>{0, 1, 2}, nullptr, "dinosaur");
    const glm::vec3 pond(kOverPond.x, 100.0f, kOverPond.z);
    MirroredBody wading(model.get(), pond + glm::vec3(20, 0, 0));
    MirroredBody sunk(model.get(), pond + glm::vec3(20, -10, 0));       // its top is below the mirror
    MirroredBody aside(model.get(), pond + glm::vec3(70 * 16, 0, 0));   // near, but outside the mirrored view
    MirroredBody far(model.get(), pond + glm::vec3(81 * 16, 0, 0));     // beyond 80 tiles
    MirroredBody meshless(nullptr, pond + glm::vec3(-20, 0, 0));
    creatures = {&wading, nullptr, &sunk, &aside, &far, &meshless};
    makePhase();
    ASSERT_EQ(frame(), 'c');
    EXPECT_EQ(wading.preparedFor, (std::vector<float>{-100.0f, 300.0f})) << "mirrored, then back to the camera";
    ASSERT_EQ(wading.drawnWith.size(), 1u);
    EXPECT_FALSE(wading.drawnWith[0].blend);
    EXPECT_EQ(wading.drawnWith[0].clipDistances, 1);
    for (const MirroredBody* skipped : {&sunk, &aside, &far, &meshless}) {
        EXPECT_TRUE(skipped->preparedFor.empty());
        EXPECT_TRUE(skipped->drawnWith.empty());
    }
    const auto* program = static_cast<krtest::RecordingProgram*>(model->shader->program.get());
    EXPECT_EQ(program->count("reflectionClipPlane"), 2) << "given once in the capture, cleared after it";
    EXPECT_EQ(program->last("reflectionClipPlane"), std::vector<float>(4, 0.0f));
}

TEST_F(ReflectionScene, RemoteBodiesAreMirroredOnlyInAConnectedSessionAndAHostSkipsReplicatedCreatures)
{
    const auto model = std::make_shared<KRGeometry>(
        std::vector<Vertex>(3), std::vector<std::uint32_t>{0, 1, 2}, nullptr, "dinosaur");
    const glm::vec3 pond(kOverPond.x, 100.0f, kOverPond.z);
    MirroredBody player(model.get(), pond), fallen(model.get(), pond), deathBody(model.get(), pond),
        replicated(model.get(), pond), unmirrored(model.get(), pond);
    makePhase();
    const struct {
        int state;
        bool host;
        std::size_t player, fallen, deathBody, replicated;
    } cases[] = {{0, false, 0, 0, 0, 0}, {1, false, 0, 0, 0, 0}, {2, false, 1, 0, 1, 1}, {3, true, 1, 0, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (MirroredBody* body : {&player, &fallen, &deathBody, &replicated, &unmirrored}) body->drawnWith.clear();
        network = KRWaterReflectionPhase::NetworkBodies{
            c.state, c.host, {{&player, false}, {&fallen, true}}, {&deathBody}, {{&replicated, 5}, {&unmirrored, 200}}};
        ASSERT_EQ(frame(), 'c');
        EXPECT_EQ(player.drawnWith.size(), c.player);
        EXPECT_EQ(fallen.drawnWith.size(), c.fallen) << "its death body stands in for it";
        EXPECT_EQ(deathBody.drawnWith.size(), c.deathBody);
        EXPECT_EQ(replicated.drawnWith.size(), c.replicated);
        EXPECT_TRUE(unmirrored.drawnWith.empty());
    }
    EXPECT_EQ(player.preparedFor.back(), -100.0f) << "remote bodies are not prepared again for the camera";
}

} // namespace water_reflection_test
