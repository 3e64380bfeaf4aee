// The environment probe and its phase on a recording device: the ring of three cubes turning after
// six faces, the cross-fade, the capture schedule on a scripted clock (a start at most every 2 s,
// when the player crosses into another 128-unit cell or the cube is 10 s old), the IBL steps after
// a capture and what the first-person view is handed.
#include "support/RecordingDevice.h"

#include "config/KRGameConfiguration.h"
#include "platform/Camera.h"
#include "render/KREnvironmentProbe.h"
#include "render/KREnvironmentProbePhase.h"
#include "render/KRIBLProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using krtest::RecordingDevice;

class CountingScene final : public KREnvironmentProbePhase::Scene {
public:
    int faces = 0;
    int restores = 0;
    float lastFar = 0.0f;
    glm::vec3 lastEye{0.0f};
    void drawFace(const Camera& faceCamera, float farDistance) override
    {
        ++faces;
        lastFar = farDistance;
        lastEye = faceCamera.position;
    }
    void restoreView(const Camera&) override { ++restores; }
};

class RecordingViewer final : public KREnvironmentProbePhase::Viewer {
public:
    KRRhiTexture* cube = nullptr;
    KRRhiTexture* previous = nullptr;
    float blend = -1.0f;
    bool live = false;
    int imageLoads = 0;
    std::unique_ptr<KRRhiTexture> loadTGATexture(const std::string&) override
    {
        ++imageLoads;
        return nullptr;
    }
    void setFallbackImages(KRRhiTexture*, KRRhiTexture*) override {}
    void setEnvironmentCubemap(KRRhiTexture* c, const Camera&) override { cube = c; }
    void setPreviousCubemap(KRRhiTexture* c) override { previous = c; }
    void setEnvironmentBlend(float b) override { blend = b; }
    void setEnvironmentLive(bool on) override { live = on; }
};

TEST(EnvironmentProbe, SixFacesTurnTheRingAndLaterCapturesCrossFadeOverAShortWhile)
{
    RecordingDevice device;
    KREnvironmentProbe probe(device);
    probe.initialize(128);
    EXPECT_EQ(device.last("Environment probe")->desc.kind, KRRhiTextureCube);
    EXPECT_EQ(device.last("Environment probe depth")->desc.format, KRRhiFormat::Depth24);
    std::vector<glm::vec3> looks;
    const auto record = [&](const Camera& camera, int) { looks.push_back(camera.forward); };
    KRRhiTexture* first = probe.currentCubemap();
    for (int face = 0; face < 6; ++face) {
        EXPECT_EQ(probe.captureNextFace(glm::vec3(1.0f), 500.0f, record), face == 5) << face;
    }
    ASSERT_EQ(looks.size(), 6u);
    EXPECT_EQ(looks[2], glm::vec3(0, 1, 0));
    EXPECT_EQ(device.passes.size(), 6u);
    EXPECT_EQ(device.passes[0].desc.color[0].clear[3], 1.0f);
    EXPECT_TRUE(probe.hasCaptured());
    EXPECT_EQ(probe.previousCubemap(), first);
    EXPECT_EQ(probe.blend(), 1.0f); // the first capture shows at once
    // Only the captured cube, now current, got its mip chain.
    EXPECT_EQ(device.last("Environment probe")->mipGenerations, 1);
    EXPECT_EQ(probe.currentCubemap()->desc().kind, KRRhiTextureCube);

    probe.capture(glm::vec3(1.0f), 500.0f, record);
    EXPECT_EQ(probe.blend(), 0.0f);
    probe.advanceBlend(0.3f);
    EXPECT_FLOAT_EQ(probe.blend(), 0.5f);
    probe.advanceBlend(0.5f);
    EXPECT_EQ(probe.blend(), 1.0f);
}

TEST(EnvironmentProbePhase, AnchorsRoundToWholeCellsWithHalvesAwayFromZero)
{
    struct Case {
        glm::vec3 position;
        glm::vec2 anchor;
    };
    for (const Case& c : {Case{{63.9f, 0.0f, -64.0f}, {0.0f, -128.0f}}, Case{{64.0f, 9.0f, 191.0f}, {128.0f, 128.0f}},
                          Case{{-192.0f, 0.0f, -63.0f}, {-256.0f, 0.0f}}}) {
        EXPECT_EQ(KREnvironmentProbePhase::quantizeAnchor(c.position), c.anchor) << c.position.x;
    }
}

struct PhaseFixture : ::testing::Test {
    RecordingDevice device;
    KREnvironmentProbe probe{device};
    KRIBLProcessor ibl{device, "base"};
    KRGameConfiguration config;
    CountingScene scene;
    RecordingViewer viewer;
    Camera camera{glm::vec3(10.0f, 5.0f, 10.0f), 1.0f, 1.0f, 0.5f, 900.0f};
    std::unique_ptr<KREnvironmentProbePhase> phase;
    double now = 0.0;

    PhaseFixture()
    {
        probe.initialize(128);
        KREnvironmentProbePhase::Dependencies deps;
        deps.probe = &probe;
        deps.ibl = &ibl;
        deps.scene = [this] { return &scene; };
        deps.viewer = [this] { return &viewer; };
        deps.config = &config;
        phase = std::make_unique<KREnvironmentProbePhase>(std::move(deps));
    }
    // Runs frames 1/60 s apart until the given time.
    void runUntil(double until)
    {
        while (now < until - 1e-9) {
            now += 1.0 / 60.0;
            phase->run({&camera, now, 1.0f / 60.0f});
        }
    }
};

TEST_F(PhaseFixture, StandingStillRecapturesTenSecondsAfterTheLastCompletion)
{
    runUntil(0.1);
    EXPECT_EQ(scene.faces, 6);
    EXPECT_EQ(scene.restores, 6);
    EXPECT_EQ(scene.lastFar, 900.0f);
    EXPECT_EQ(scene.lastEye, glm::vec3(0.0f, 5.0f, 0.0f)); // the cell's centre at the camera's height
    runUntil(10.0);
    EXPECT_EQ(scene.faces, 6);
    runUntil(10.2);
    EXPECT_EQ(scene.faces, 12);
}

TEST_F(PhaseFixture, CrossingACellStartsACaptureOnceTwoSecondsHavePassed)
{
    runUntil(0.5);
    camera.SetPos(glm::vec3(200.0f, 5.0f, 10.0f));
    runUntil(1.9);
    EXPECT_EQ(scene.faces, 6);
    runUntil(2.2);
    EXPECT_EQ(scene.faces, 12);
    EXPECT_EQ(phase->captureAnchor(), glm::vec3(256.0f, 5.0f, 0.0f));
}

TEST_F(PhaseFixture, TheFirstCompleteCaptureFeedsTheIblAfterAWaitAndTheViewerGoesLive)
{
    runUntil(1.0 / 60.0);
    EXPECT_FALSE(viewer.live); // a face, not yet a cube
    EXPECT_EQ(viewer.blend, 1.0f);
    runUntil(6.0 / 60.0);
    EXPECT_TRUE(phase->iblPending());
    EXPECT_TRUE(viewer.live);
    EXPECT_EQ(viewer.cube, probe.currentCubemap());
    EXPECT_EQ(device.draws.size(), 0u); // the frame that finished the cube waits
    runUntil(7.0 / 60.0);
    EXPECT_EQ(device.draws.size(), 6u); // then one step a frame, six faces each
    runUntil(11.0 / 60.0);
    EXPECT_TRUE(phase->iblPending());
    runUntil(12.0 / 60.0);
    EXPECT_FALSE(phase->iblPending());
    EXPECT_TRUE(ibl.processed());
    EXPECT_EQ(viewer.imageLoads, 0); // no fallback files under the configuration's folders
}

TEST_F(PhaseFixture, WithReflectionsOffTheBlendStillAdvancesAndTheViewerGetsTheFallback)
{
    runUntil(0.2);
    probe.capture(glm::vec3(0.0f), 100.0f, [](const Camera&, int) {});
    config.video.environmentReflections = false;
    const int faces = scene.faces;
    runUntil(0.81); // 0.6 s of cross-fade
    EXPECT_EQ(scene.faces, faces);
    EXPECT_EQ(probe.blend(), 1.0f);
    EXPECT_FALSE(viewer.live);
    EXPECT_EQ(viewer.cube, nullptr);
}

} // namespace
