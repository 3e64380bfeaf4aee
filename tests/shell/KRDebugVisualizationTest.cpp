// The diagnostic stores: impact history limits, marker growth, lifetimes and orientation, the
// foot-contact limits, the sphere cleanup line, and the marker draws on a recording device.
#include "legacy/KRSimpleGeometry.h"
#include "legacy/KRTexture.h"
#include "platform/Camera.h"
#include "platform/DebugConfig.h"
#include "platform/shell/KRDebugMarkerMesh.h"
#include "platform/shell/KRDebugVisualization.h"
#include "rhi/ShaderProgram.h"
#include "support/RecordingDevice.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"

#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

namespace {

struct DebugStores : testing::Test {
    krtest::ScriptedClock clock{100.0};
    DebugStores() { clearDebugVisualizationStores(); }
    ~DebugStores() override { clearDebugVisualizationStores(); }
};

// Captures standard output while it lives.
struct CapturedOutput {
    std::ostringstream text;
    std::streambuf* previous = std::cout.rdbuf(text.rdbuf());
    ~CapturedOutput() { std::cout.rdbuf(previous); }
};

glm::vec3 scaleOf(const glm::mat4& m)
{
    return {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))};
}


TEST_F(DebugStores, TheEleventhImpactDropsTheOldestAndTheNewestLeads)
{
    for (int i = 0; i < 11; ++i) {
        addImpactEvent(glm::vec3(static_cast<float>(i)), glm::vec3(0, 1, 0), "terrain", 5.0f, 10.0f, "Bullet Impact");
    }
    addFaceIntersectionEvent(glm::vec3(50, 0, 0), "terrain", 7.0f, glm::vec3(0, 0, 1), glm::vec3(1, 0, 0), 3, 4, 9,
                             "", -1, -1);
    ASSERT_EQ(recentImpacts.size(), 10u);
    EXPECT_EQ(recentImpacts.front().kind, "Face Intersection");
    EXPECT_EQ(recentImpacts.front().damage, 0.0f);
    EXPECT_EQ(recentImpacts[1].position, glm::vec3(10.0f));
    EXPECT_EQ(recentImpacts.back().position, glm::vec3(2.0f));   // events 0 and 1 pushed out
    EXPECT_EQ(recentImpacts[1].objectIndex, -1);
    EXPECT_EQ(recentImpacts[1].tileX, -1);
    EXPECT_EQ(visualImpactMarkers.size(), 12u);                 // markers are not capped
    EXPECT_EQ(visualImpactMarkers.back().normal, glm::vec3(0, 0, 1));
    EXPECT_EQ(visualImpactMarkers.back().time, 100.0);
}

TEST_F(DebugStores, MarkersGrowOverHalfASecondAndLiveTenSeconds)
{
    addImpactEvent(glm::vec3(1, 2, 3), glm::vec3(0, 1, 0), "terrain", 1.0f, 1.0f, "Bullet Impact");
    struct Case {
        double age;
        std::size_t kept;
        float scale;
    };
    const Case cases[] = {{0.25, 1, 0.125f}, {0.5, 1, 0.25f}, {3.0, 1, 0.25f}, {10.0, 1, 0.25f}, {10.001, 0, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        updateImpactMarkers(100.0 + c.age);
        ASSERT_EQ(visualImpactMarkers.size(), c.kept);
        ASSERT_EQ(impactMarkerTransforms.size(), c.kept);
        if (c.kept == 1) {
            EXPECT_NEAR(scaleOf(impactMarkerTransforms[0]).y, c.scale, 1e-6f);
            const glm::vec3 at(impactMarkerTransforms[0][3]);
            EXPECT_NEAR(glm::distance(at, glm::vec3(1.0f, 2.1f, 3.0f)), 0.0f, 1e-6f);   // lifted 0.1 along the normal
        }
    }
}

TEST_F(DebugStores, MarkersTurnTheirUpAxisOntoTheNormal)
{
    struct Case {
        glm::vec3 normal;
        glm::vec3 up;      // where the mesh's +Y ends
        glm::vec3 sideX;   // where the mesh's +X ends
    };
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}, {1, 0, 0}},
        {{0, -1, 0}, {0, -1, 0}, {1, 0, 0}},     // a half turn about X, not a degenerate axis
        {{0.05f, -1, 0}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {{0, 0, 2}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.normal.x << "," << c.normal.y << "," << c.normal.z);
        const VisualImpactMarker marker{glm::vec3(0.0f), c.normal, 0.0, 1.0f};
        const glm::mat4 m = impactMarkerTransform(marker, 1.0);
        const glm::vec3 up = glm::vec3(m * glm::vec4(0, 1, 0, 0));
        const glm::vec3 x = glm::vec3(m * glm::vec4(1, 0, 0, 0));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(up[i], c.up[i], 1e-5f);
            EXPECT_NEAR(x[i], c.sideX[i], 1e-5f);
        }
    }
}

TEST_F(DebugStores, FootContactsKeepAtMost256AndFootfallsFourSeconds)
{
    for (int i = 0; i < 257; ++i) {
        addFootContactMarker(glm::vec3(static_cast<float>(i)), 1.0f, 0.5f, 1.0f, true, 100.0 + i / 64.0);
        addFootContactMarker(glm::vec3(static_cast<float>(i)), 1.0f, 0.5f, 1.0f, false, 100.0);
    }
    ASSERT_EQ(footContactFootfalls.size(), 256u);
    EXPECT_EQ(footContactFootfalls.front().position, glm::vec3(1.0f));      // the first footfall went
    EXPECT_EQ(footContactFootfalls.back().position, glm::vec3(256.0f));
    ASSERT_EQ(footContactLive.size(), 256u);
    EXPECT_EQ(footContactLive.back().position, glm::vec3(255.0f));          // the 257th contact was ignored

    const double oldest = 100.0 + 1 / 64.0;
    updateFootContactDebug(oldest + 4.0);
    EXPECT_EQ(footContactFootfalls.size(), 256u);                           // 4 s old is still kept
    updateFootContactDebug(oldest + 4.0 + 1 / 128.0);
    EXPECT_EQ(footContactFootfalls.size(), 255u);
    beginFootContactDebugFrame();
    EXPECT_TRUE(footContactLive.empty());
}

TEST_F(DebugStores, TheCleanupLineShowsOnlyWhenASphereExpired)
{
    CapturedOutput out;
    addDebugSphere(glm::vec3(1, 2, 3), 2.0f, glm::vec3(1, 0, 0), "bullet");
    clock.set(105.0);
    addDebugSphere(glm::vec3(4, 5, 6), 2.0f, glm::vec3(0, 1, 0), "zone");
    EXPECT_EQ(out.text.str(), "🔵 Created debug sphere at [1, 2, 3] - bullet (Radius: 2, Total: 1)\n"
                              "🔵 Created debug sphere at [4, 5, 6] - zone (Radius: 2, Total: 2)\n");
    out.text.str("");
    updateTraceLines(110.0);
    EXPECT_EQ(out.text.str(), "");
    updateTraceLines(110.5);
    EXPECT_EQ(out.text.str(), "🗑️ Cleaned up debug spheres: 2 -> 1\n");
    out.text.str("");
    updateTraceLines(111.0);
    EXPECT_EQ(out.text.str(), "");
}

TEST_F(DebugStores, FaceIntersectionLinesNameTheObjectOrTheTile)
{
    struct Case {
        std::string surface;
        std::string expected;
    };
    const Case cases[] = {
        {"object", "🎯 Created face intersection marker at [1, 2, 3] - object object: tree face: 7\n"},
        {"terrain", "🎯 Created face intersection marker at [1, 2, 3] - terrain tile[4,5] face: 7\n"},
        {"water", "🎯 Created face intersection marker at [1, 2, 3] - water face: 7\n"},
    };
    for (const Case& c : cases) {
        CapturedOutput out;
        addFaceIntersectionEvent(glm::vec3(1, 2, 3), c.surface, 3.0f, glm::vec3(0, 1, 0), glm::vec3(0), 4, 5, 7, "tree",
                                 2, 1);
        EXPECT_EQ(out.text.str(), c.expected);
    }
}

TEST_F(DebugStores, TheLastRaycastKeepsItsRayAndSurvivesTheSessionEnd)
{
    setRaycastRayInfo(glm::vec3(1), glm::vec3(0, 0, 1), 30.0f, glm::vec3(5));
    clock.set(120.0);
    updateRaycastDebug("creature", "head", 12, glm::vec3(2), glm::vec3(0, 1, 0), 9.0f, 2.5f, true, false, 0x10);
    clearDebugVisualizationStores();
    EXPECT_TRUE(lastRaycastHit.valid);
    EXPECT_EQ(lastRaycastHit.time, 120.0);
    EXPECT_EQ(lastRaycastHit.zone, "head");
    EXPECT_EQ(lastRaycastHit.faceFlags, 0x10u);
    EXPECT_EQ(lastRaycastHit.rayLength, 30.0f);
    EXPECT_EQ(lastRaycastHit.targetPosition, glm::vec3(5));
}

TEST(DebugMarkerMesh, ACraterOfCentreInnerRingAndWavyRim)
{
    const std::vector<Vertex> mesh = generateBulletImpact(2.0f, 8);
    ASSERT_EQ(mesh.size(), 17u);
    EXPECT_EQ(mesh[0].position, glm::vec3(0.0f, -0.6f, 0.0f));
    EXPECT_EQ(mesh[0].uv, glm::vec2(0.5f));
    EXPECT_NEAR(mesh[1].position.x, 0.8f, 1e-6f);
    EXPECT_NEAR(mesh[1].position.y, -0.42f, 1e-6f);
    EXPECT_NEAR(mesh[1].uv.x, 0.7f, 1e-6f);
    EXPECT_NEAR(mesh[11].position.z, 2.0f, 1e-6f);       // the rim at a quarter turn
    EXPECT_NEAR(mesh[11].position.y, 0.0f, 1e-6f);       // sin 4a is 0 there
    EXPECT_NEAR(mesh[10].position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(generateBulletImpact(1.0f, 16)[17 + 1].position.y, 0.05f, 1e-6f);  // a = pi/8: sin 4a = 1
    for (const Vertex& v : mesh) {
        EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
    }
}

TEST(DebugMarkerMesh, TrianglesFanFromTheCentreAndBridgeToTheRim)
{
    const std::vector<Vertex> crater = generateBulletImpact(1.0f, 4);
    const std::vector<Vertex> triangles = bulletImpactTriangles(crater, 4);
    ASSERT_EQ(triangles.size(), 36u);
    // The last segment closes each ring on its first vertex.
    const std::vector<Vertex> last(triangles.end() - 9, triangles.end());
    const std::vector<Vertex> expected{crater[0], crater[4], crater[1], crater[4], crater[8], crater[5],
                                       crater[4], crater[5], crater[1]};
    EXPECT_EQ(last, expected);
}

TEST(DebugMarkerMesh, TextureGreyRisesFromADarkCentre)
{
    const std::vector<std::uint16_t> texels = bulletImpactTexels();
    ASSERT_EQ(texels.size(), 32u * 32u);
    struct Case {
        int x, y;
        int level;
    };
    // centre: 0.05; r = 0.25: 0.14; r = 0.5: 0.27; r = 0.75 on the +x axis: (0.15 + 0.4) x 0.7 = 0.385
    const Case cases[] = {{16, 16, 1}, {20, 16, 4}, {24, 16, 8}, {28, 16, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        const std::uint16_t t = texels[c.y * 32 + c.x];
        EXPECT_EQ(t & 0x8000, 0x8000);
        EXPECT_EQ(t & 31, c.level);
        EXPECT_EQ(t >> 5 & 31, c.level);
        EXPECT_EQ(t >> 10 & 31, c.level);
    }
}

TEST(DebugMarkerMesh, FootContactRampRunsCyanYellowRed)
{
    struct Case {
        float intensity;
        glm::vec3 color;
    };
    const Case cases[] = {{0.0f, {0.2f, 0.9f, 0.9f}}, {0.475f, {1.0f, 0.9f, 0.2f}}, {0.65f, {1.0f, 0.2f, 0.1f}},
                          {2.0f, {1.0f, 0.2f, 0.1f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intensity);
        const glm::vec3 got = footContactColor(c.intensity);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c.color[i], 1e-5f);
        }
    }
}


struct TextureDeviceScope {
    explicit TextureDeviceScope(KRRhiDevice& device) { KRTexture::setDevice(&device); }
    ~TextureDeviceScope() { KRTexture::setDevice(nullptr); }
};

struct MarkerDraws : DebugStores {
    krtest::RecordingDevice device;
    TextureDeviceScope textures{device};
    krtest::ScopedValue<KRRhiDevice*> simpleDevice{KRSimpleGeometry::s_shaderDevice, &device};
    krtest::ScopedValue<bool> footDebug{DebugConfig::getInstance().footContactDebug, false};
    Camera camera{glm::vec3(0.0f), 1.0f, 1.0f, 0.1f, 100.0f};

    MarkerDraws() { createDebugVisualizationGeometry(); }
    ~MarkerDraws() override { releaseDebugVisualizationGeometry(); }

    krtest::RecordingProgram& program()
    {
        return static_cast<krtest::RecordingProgram&>(*impactMarkerGeometry->getShader()->program);
    }
};


TEST_F(MarkerDraws, ImpactMarkersAreOneInstancedDrawOnlyWhenEnabled)
{
    ASSERT_EQ(impactMarkerGeometry->vertexCount(), 16 * 9);
    renderImpactMarkers(camera, true);
    EXPECT_TRUE(device.draws.empty());   // no marker yet
    addImpactEvent(glm::vec3(1), glm::vec3(0, 1, 0), "terrain", 1, 1, "Bullet Impact");
    addImpactEvent(glm::vec3(2), glm::vec3(0, 1, 0), "terrain", 1, 1, "Bullet Impact");
    updateImpactMarkers(101.0);
    renderImpactMarkers(camera, false);
    EXPECT_TRUE(device.draws.empty());
    renderImpactMarkers(camera, true);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].instanceCount, 2);
    ASSERT_TRUE(device.draws[0].pipeline.fixedFunction.has_value());
    EXPECT_TRUE(*device.draws[0].pipeline.fixedFunction == debugMarkerState);
}

TEST_F(MarkerDraws, FootContactsShowWithTheSwitchEvenWhenNotEnabled)
{
    addDebugSphere(glm::vec3(1), 2.0f, glm::vec3(1, 0, 0), "hit");
    addFootContactMarker(glm::vec3(0), 2.0f, 0.0f, 1.0f, true, 100.0);
    addFootContactMarker(glm::vec3(0), 2.0f, 0.0f, 0.5f, false, 100.0);
    renderDebugMarkers(camera, false);
    EXPECT_TRUE(device.draws.empty());   // spheres need enabled, contacts the switch

    DebugConfig::getInstance().footContactDebug = true;
    renderDebugMarkers(camera, false);
    ASSERT_EQ(device.draws.size(), 2u);
    const std::vector<float> dimmed{((0.2f - 0.35f) * 0.5f + 0.35f) * 0.55f, ((0.9f - 0.35f) * 0.5f + 0.35f) * 0.55f,
                                    ((0.9f - 0.35f) * 0.5f + 0.35f) * 0.55f};
    const std::vector<float> got = program().last("customColor");
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], dimmed[i], 1e-5f);
    }
    EXPECT_EQ(program().last("useCustomColor"), std::vector<float>{0.0f});

    device.draws.clear();
    renderDebugMarkers(camera, true);
    EXPECT_EQ(device.draws.size(), 3u);   // the sphere, then both contacts
}

} // namespace
