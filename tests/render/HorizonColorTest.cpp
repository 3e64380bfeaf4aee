// The horizon colour made from a map's fade colours: the hour's fade colour, the turn toward dusk,
// night and overcast skies, and the blend between two hours for a sun elevation.
#include "render/core/HorizonColor.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <gtest/gtest.h>

namespace {

const HorizonColor::Fades kFades{{150.0f, 180.0f, 210.0f}, {240.0f, 150.0f, 90.0f}, {10.2f, 12.75f, 22.95f}};

glm::vec3 withLuma(const glm::vec3& c, float amount)
{
    return glm::mix(c, glm::vec3(glm::dot(c, glm::vec3(0.299f, 0.587f, 0.114f))), amount);
}

void expectColour(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.r, expected.r, 1e-5f);
    EXPECT_NEAR(actual.g, expected.g, 1e-5f);
    EXPECT_NEAR(actual.b, expected.b, 1e-5f);
}

} // namespace

TEST(HorizonColor, TheHoursFadeColour)
{
    struct Case {
        bool dayOnly;
        int hour;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{false, 0, kFades.day / 255.0f}, Case{false, 1, kFades.dawn / 255.0f},
                          Case{false, 2, kFades.night / 255.0f}, Case{true, 2, kFades.day / 255.0f},
                          Case{true, 1, kFades.day / 255.0f}, Case{false, 7, kFades.day / 255.0f}}) {
        SCOPED_TRACE(testing::Message() << "hour " << c.hour << " day only " << c.dayOnly);
        expectColour(HorizonColor::mapFadeRgb(kFades, c.dayOnly, c.hour), c.expected);
    }
    const HorizonColor::Fades bright{{300.0f, -5.0f, 255.0f}, {}, {}};
    expectColour(HorizonColor::mapFadeRgb(bright, false, 0), {1.0f, 0.0f, 1.0f});
}

TEST(HorizonColor, SkyForTheHourAndTheWeather)
{
    const glm::vec3 fade(0.6f, 0.7f, 0.8f);
    glm::vec3 dusk = withLuma(fade * 0.65f, 0.2f);
    dusk = glm::mix(dusk, dusk * glm::vec3(1.4f, 0.7f, 0.4f), 0.6f);
    dusk = glm::mix(dusk, glm::vec3(0.25f, 0.12f, 0.06f), 0.5f);
    const glm::vec3 night = 0.2f * withLuma(fade * 0.3f, 0.6f) + 0.8f * glm::vec3(0.04f, 0.05f, 0.09f);
    const glm::vec3 overcast = glm::mix(withLuma(fade * 0.55f, 0.6f), glm::vec3(0.45f, 0.48f, 0.52f), 0.7f);
    struct Case {
        int hour;
        float mapWeight, weather;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{0, 1.0f, 0.0f, fade}, Case{1, 1.0f, 0.0f, fade}, Case{2, 1.0f, 0.0f, fade},
                          Case{0, 0.0f, 0.0f, fade}, Case{1, 0.0f, 0.0f, dusk}, Case{2, 0.0f, 0.0f, night},
                          Case{5, -1.0f, 0.0f, night}, Case{0, 1.0f, 1.0f, overcast}, Case{0, 1.0f, 1.5f, overcast},
                          Case{0, 1.0f, -0.5f, fade}}) {
        SCOPED_TRACE(testing::Message() << "hour " << c.hour << " map " << c.mapWeight << " weather " << c.weather);
        expectColour(HorizonColor::skyHorizon(fade, c.hour, c.mapWeight, c.weather), c.expected);
    }
}

TEST(HorizonColor, ElevationsBlendTheTwoHoursAroundThem)
{
    const auto sky = [](int hour) { return HorizonColor::skyHorizon(HorizonColor::mapFadeRgb(kFades, false, hour), hour, 0.3f, 0.2f); };
    struct Case {
        float degrees;
        glm::vec3 expected;
    };
    for (const Case& c : {Case{30.0f, sky(0)}, Case{16.0f, sky(0)}, Case{9.0f, 0.5f * (sky(1) + sky(0))},
                          Case{2.0f, sky(1)}, Case{-3.5f, 0.5f * (sky(2) + sky(1))}, Case{-9.0f, sky(2)},
                          Case{-40.0f, sky(2)}}) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
        expectColour(HorizonColor::skyHorizonForElevation(kFades, false, c.degrees, 0.3f, 0.2f), c.expected);
    }
    expectColour(HorizonColor::skyHorizonForElevation(kFades, true, -40.0f, 0.3f, 0.2f),
                 HorizonColor::skyHorizon(kFades.day / 255.0f, 2, 0.3f, 0.2f));
}
