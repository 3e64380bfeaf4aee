// The post-process phase handing a frame's settings to the chain on a recording device: the menu
// and configuration values as the chain receives them, the panini scale, the sun and moon weights
// of a day cycle, the cap of 16 fog zones and the switch that turns the underwater look off.
#include "support/RecordingDevice.h"

#include "config/KRGameConfiguration.h"
#include "platform/Camera.h"
#include "render/KRDayClock.h"
#include "render/KRPostProcessPhase.h"
#include "render/KRPostProcessing.h"
#include "render/KRRenderOverrides.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Phase = KRPostProcessPhase;

class FoggyTerrain final : public Phase::Terrain {
public:
    int zoneCount = 0;
    bool fog = false;
    bool hdr = false;
    bool areaFogLocked() const override { return false; }
    bool areaFog() const override { return fog; }
    void setAreaFog(bool on) override { fog = on; }
    void setMist(bool) override {}
    std::vector<Phase::FogZone> fogZones() const override
    {
        std::vector<Phase::FogZone> zones(static_cast<std::size_t>(zoneCount));
        for (std::size_t i = 0; i < zones.size(); ++i) {
            zones[i].limit = static_cast<float>(i);
        }
        return zones;
    }
    bool cameraInDenseFogZone() const override { return false; }
    int timeOfDay() const override { return 2; }
    KRTerrainRayScene* shadowRayScene() const override { return nullptr; }
    glm::vec4 size() const override { return {256.0f, 256.0f, 16.0f, 4.0f}; }
    float underwaterFog() const override { return 0.0f; }
    void applyLighting(bool on, float, float, bool) override { hdr = on; }
};

struct PhaseTest : ::testing::Test {
    krtest::RecordingDevice device;
    KRPostProcessing chain{device, 64, 32, ""};
    FoggyTerrain terrain;
    KRGameConfiguration config;
    Phase::MenuValues menu;
    Phase::Water water;
    Camera camera{glm::vec3(0.0f, 20.0f, 0.0f), 1.0f, 1.7777778f, 0.5f, 1000.0f};

    void runFrame()
    {
        Phase::Dependencies deps;
        deps.device = &device;
        deps.postProcessing = [this] { return &chain; };
        deps.terrain = [this] { return &terrain; };
        deps.player = [this] { return std::make_optional(water); };
        deps.menu = [this] { return std::make_optional(menu); };
        deps.config = &config;
        Phase phase(std::move(deps));
        chain.beginScene(glm::vec4(0.0f));
        phase.run({&camera, 1.0});
    }
};

TEST_F(PhaseTest, MenuAndConfigurationValuesReachTheChainAsItExpectsThem)
{
    struct Case {
        const char* what;
        bool hdr, bloom;
        float bloomIntensity, textureBrightness;
        bool bloomOn;
        float passedIntensity, brightness;
    };
    const Case cases[] = {
        {"a weak bloom is raised to 0.8", true, true, 0.5f, 1.0f, true, 0.8f, 1.0f},
        {"a strong bloom is kept", true, true, 1.5f, 1.0f, true, 1.5f, 1.0f},
        {"the bloom option off passes 0", true, false, 1.5f, 1.0f, false, 0.0f, 1.0f},
        {"HDR off turns bloom off", false, true, 0.5f, 1.0f, false, 0.8f, 1.0f},
        {"texture brightness 3 is 2", true, true, 0.8f, 3.0f, true, 0.8f, 2.0f},
        {"texture brightness 0.2 is 0.5", true, true, 0.8f, 0.2f, true, 0.8f, 0.5f},
    };
    for (const Case& c : cases) {
        menu.hdr = c.hdr;
        menu.bloom = c.bloom;
        menu.textureBrightness = c.textureBrightness;
        config.video.bloomIntensity = c.bloomIntensity;
        runFrame();
        EXPECT_EQ(chain.settings().bloomEnabled, c.bloomOn) << c.what;
        EXPECT_EQ(chain.settings().bloomIntensity, c.passedIntensity) << c.what;
        EXPECT_EQ(chain.sdrBrightness, c.brightness) << c.what;
        EXPECT_EQ(chain.settings().hdrEnabled, c.hdr) << c.what;
        EXPECT_EQ(terrain.hdr, c.hdr) << c.what;
    }
}

TEST_F(PhaseTest, OnlyTheFirstSixteenFogZonesReachTheAreaFog)
{
    menu.worldAreaFog = true;
    for (const int zones : {0, 3, 20}) {
        terrain.zoneCount = zones;
        runFrame();
        EXPECT_EQ(chain.areaFog().areaFogEnabled, zones > 0) << zones;
        EXPECT_EQ(chain.areaFog().numFogZones, std::min(zones, 16)) << zones;
    }
    EXPECT_EQ(chain.areaFog().fogLimits[15], 15.0f);
    EXPECT_EQ(chain.areaFog().nightWeight, 1.0f); // a fixed night
}

TEST_F(PhaseTest, TheUnderwaterLookCanBeSwitchedOffFromTheEnvironment)
{
    water = {true, true, 30.0f, 10.0f};
    const auto composite = [this]() -> krtest::RecordingProgram* {
        for (krtest::RecordingProgram* program : device.programs) {
            if (program->desc.fragment.find("underwater.fs") != std::string::npos) return program;
        }
        return nullptr;
    };
    runFrame();
    ASSERT_NE(composite(), nullptr);
    EXPECT_EQ(composite()->last("isUnderwater"), std::vector<float>{1.0f});
    EXPECT_EQ(composite()->last("waterLevel"), std::vector<float>{30.0f});
    const auto previous = KRRenderOverrides::setLookup(
        [](const char* name) -> const char* { return std::string(name) == "KR_NO_UNDERWATER_POST" ? "1" : nullptr; });
    runFrame();
    EXPECT_EQ(composite()->last("isUnderwater"), std::vector<float>{0.0f});
    KRRenderOverrides::setLookup(previous);
}

TEST(PostProcessPhase, PaniniScaleFollowsTheFieldOfView)
{
    const glm::mat4 wide = glm::perspective(glm::radians(60.0f), 1.7777778f, 0.5f, 100.0f);
    const float h = std::atan(std::tan(glm::radians(30.0f)) * 1.7777778f);
    struct Case {
        float d, supersample, expected;
    };
    for (const Case& c : {Case{0.5f, 1.5f, std::min(1.5f, (0.5f + std::cos(h)) / (1.5f * std::cos(h)))},
                          Case{0.0f, 1.5f, 1.0f}, Case{0.5f, 1.0f, 1.0f}, Case{4.0f, 1.05f, 1.05f}}) {
        EXPECT_NEAR(Phase::paniniScale(c.d, c.supersample, 60.0f, wide), c.expected, 1e-4f)
            << c.d << " " << c.supersample;
    }
}

TEST(PostProcessPhase, DuringADayCycleTheSunFadesBelowTheHorizonAndTheMoonTakesOver)
{
    struct Case {
        float y;
        bool moon;
        float weight;
        bool flipped;
    };
    for (const Case& c : {Case{-0.08f, false, 0.0f, false}, Case{-0.03f, false, 0.5f, false},
                          Case{0.02f, false, 1.0f, false}, Case{-0.08f, true, 1.0f, true},
                          Case{-0.05f, true, 1.0f - 0.216f, true}, Case{0.5f, true, 1.0f, false}}) {
        const glm::vec3 sun(0.0f, c.y, 1.0f);
        const auto [direction, weight] = Phase::skyLight(sun, true, c.moon);
        EXPECT_NEAR(weight, c.weight, 1e-4f) << c.y << " moon " << c.moon;
        EXPECT_EQ(direction, c.flipped ? -sun : sun) << c.y;
    }
    EXPECT_EQ(Phase::skyLight(glm::vec3(0.0f, -1.0f, 0.0f), false, true).second, 1.0f); // no cycle: full
}

} // namespace
