// The per-model surface and wind blocks of the world-object programs, as recorded on the
// recording device: the wind clamps, the uniform order with wind on and off, the surface array
// the push extent and the marks on objects sent around the viewer.
#include "WorldModelShapes.h"

#include "legacy/KRTexture.h"
#include "support/ModelDeviceScope.h"
#include "support/RecordingDevice.h"
#include "support/ScopedValue.h"
#include "support/ScriptedClock.h"
#include "world/KRFoliagePushField.h"
#include "world/KRObjectCharField.h"
#include "world/KRTrunkFlexField.h"
#include "world/KRWorldObjectSurface.h"
#include "world/core/KRGeometry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using krtest::ScopedValue;

struct SurfaceTest : ::testing::Test {
    krtest::RecordingDevice device;
    krtest::ModelDeviceScope models;
    krtest::RecordingProgram program;
    std::unique_ptr<KRWorldModel> model;

    SurfaceTest()
    {
        KRTexture::setDevice(&device);
        model = std::make_unique<KRWorldModel>(KRWorldModel::ObjectInfo{});
        KRWorldModel::MeshSource source = krtest::ShapeBuilder().box({-8, 2, -8}, {8, 30, 8}).source();
        testing::internal::CaptureStdout();
        model->buildFromMesh(source);
        testing::internal::GetCapturedStdout();
    }
    ~SurfaceTest() override
    {
        model.reset();
        KRTexture::setDevice(nullptr);
    }

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& call : program.calls) out.push_back(call.name);
        return out;
    }
};

TEST_F(SurfaceTest, WindAndTremorInputsAreClamped)
{
    struct Case {
        float strength, tremor, storedStrength, storedTremor;
    };
    const Case cases[] = {{1.7f, 0.5f, 1.0f, 0.5f}, {-0.2f, -3.0f, 0.0f, 0.0f}, {0.4f, 12.0f, 0.4f, 12.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strength);
        KRWorldObjectSurface surface;
        surface.setWindState({0.6f, -0.8f}, c.strength, 3.0f);
        surface.setGroundTremor(c.tremor);
        EXPECT_EQ(surface.windDirection(), glm::vec2(0.6f, -0.8f)) << "stored unchanged";
        EXPECT_FLOAT_EQ(surface.windStrength(), c.storedStrength);
        EXPECT_FLOAT_EQ(surface.groundTremor(), c.storedTremor);
        EXPECT_FLOAT_EQ(surface.windTime(), 3.0f);
    }
}

TEST_F(SurfaceTest, WindBlockIsSentInOrderAndSilencedWhenWindIsOff)
{
    ScopedValue<bool> loaded(KRGeometry::s_wind_config_loaded, true);
    ScopedValue<float> tremorScale(KRGeometry::s_wind_tremor_scale, 2.0f);
    ScopedValue<float> speed(KRGeometry::s_wind_speed, 1.25f);
    ScopedValue<float> gustSpeed(KRGeometry::s_wind_gust_speed_scale, 0.5f);
    ScopedValue<float> gustAmp(KRGeometry::s_wind_gust_amp_scale, 0.75f);
    model->getGeometry()->windInfluence = 0.3f;
    model->getGeometry()->pushable = false;

    struct Case {
        const char* name;
        bool windOn;
        float windTime;
        bool withModel;
        float strength, tremor, influence;
    };
    const Case cases[] = {
        {"wind on", true, 4.0f, true, 0.8f, 1.0f, 0.3f},
        {"wind off", false, 4.0f, true, 0.0f, 0.0f, 0.3f},
        {"no wind clock", true, 0.0f, true, 0.8f, 1.0f, 0.3f},
        {"no model", true, 4.0f, false, 0.8f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedValue<bool> enabled(KRGeometry::s_wind_enabled, c.windOn);
        KRWorldObjectSurface surface;
        surface.setWindState({1.0f, 0.0f}, 0.8f, c.windTime);
        surface.setGroundTremor(0.5f);
        program.calls.clear();
        surface.applyWindUniforms(program, c.withModel ? model.get() : nullptr);

        std::vector<std::string> expected{"windStrength", "windDirection", "windInfluence", "uPushable",
                                          "tremorStrength", "uCharCount", "uBloodCount", "windSpeed",
                                          "gustSpeedScale", "gustAmpScale"};
        if (c.windTime > 0.0f) expected.push_back("time");
        EXPECT_EQ(names(), expected);
        EXPECT_EQ(program.last("windStrength"), std::vector<float>{c.strength});
        EXPECT_EQ(program.last("tremorStrength"), std::vector<float>{c.tremor});
        EXPECT_EQ(program.last("windInfluence"), std::vector<float>{c.influence});
        EXPECT_EQ(program.last("uPushable"), std::vector<float>{0.0f});
        EXPECT_EQ(program.last("windSpeed"), std::vector<float>{1.25f});
        EXPECT_EQ(program.last("gustAmpScale"), std::vector<float>{0.75f});
    }
}

// With a push field and the trunk flex field, the bodies and the leans follow the tremor, before
// the marks; each field uploads once per program and push-field frame.
TEST_F(SurfaceTest, TheWindBlockCarriesThePushingBodiesAndTheTrunkLeansOncePerFrame)
{
    KRFoliagePushField push;
    KRTrunkFlexField trunks;
    trunks.setPushField(&push);
    KRWorldObjectSurface surface;
    surface.setMotionFields(&push, &trunks);
    push.beginFrame(1.0, glm::vec3(0.0f));
    KRFoliagePusher body;
    body.bodyRadius = 10.0f;
    push.add(1, body);
    program.calls.clear();
    surface.applyWindUniforms(program, model.get());
    const std::vector<std::string> sent = names();
    const std::vector<std::string> middle(sent.begin() + 4, sent.begin() + 12);
    EXPECT_EQ(middle, (std::vector<std::string>{"tremorStrength", "uPushCount", "uPushMaxBend", "uPushPos", "uPushSpan",
                                                "uPushDir", "uFlexCount", "uCharCount"}));
    EXPECT_EQ(program.last("uPushCount"), std::vector<float>{2.0f}) << "the body and the wake it laid";
    surface.applyWindUniforms(program, model.get());
    EXPECT_EQ(program.count("uPushCount"), 1);
    EXPECT_EQ(program.count("uFlexCount"), 1);
    push.beginFrame(1.1, glm::vec3(0.0f));
    surface.applyWindUniforms(program, model.get());
    EXPECT_EQ(program.count("uPushCount"), 2);
    EXPECT_EQ(program.count("uFlexCount"), 2);
}

TEST_F(SurfaceTest, ModelsWithoutASurfaceArrayGetTheNeutralOneAndReadBGR)
{
    for (const KRWorldModel* which : {static_cast<const KRWorldModel*>(model.get()), static_cast<const KRWorldModel*>(nullptr)}) {
        SCOPED_TRACE(which ? "a legacy skin" : "no model");
        program.calls.clear();
        KRWorldObjectSurface::bindObjectSurface(program, which);
        EXPECT_EQ(names(), (std::vector<std::string>{"hasObjectSurface", "albedoIsBGR", "objectSurfaceMaps",
                                                      "objectSurfaceMaps"}));
        EXPECT_EQ(program.last("hasObjectSurface"), std::vector<float>{0.0f});
        EXPECT_EQ(program.last("albedoIsBGR"), std::vector<float>{1.0f});
        EXPECT_EQ(program.last("objectSurfaceMaps"), std::vector<float>{14.0f});
        EXPECT_EQ(program.boundTexture("objectSurfaceMaps"), &KRTexture::neutralSurfaceArray());
        EXPECT_TRUE(KRWorldObjectSurface::meshAlbedoIsBGR(which));
    }
}

TEST_F(SurfaceTest, PushExtentIsTheModelsHeightRange)
{
    KRWorldObjectSurface::applyModelExtentUniforms(program, model.get());
    EXPECT_EQ(program.last("uPushModelBase"), std::vector<float>{model->boundsMin.y});
    EXPECT_EQ(program.last("uPushModelSpan"), std::vector<float>{model->boundsMax.y - model->boundsMin.y});
    EXPECT_GT(model->boundsMax.y - model->boundsMin.y, 0.0f);
    program.calls.clear();
    KRWorldObjectSurface::applyModelExtentUniforms(program, nullptr);
    EXPECT_TRUE(program.calls.empty());
}

TEST_F(SurfaceTest, MarksNearestTheViewerAreSelectedOncePerClockValueAndSentToEveryProgram)
{
    krtest::ScriptedClock clock(100.0);
    KRObjectCharField field;
    for (int i = 0; i < 17; ++i) field.add({10.0f * i, 0, 0}, 2.0f, 99.0, 30.0f, 5.0f, false);
    field.addBlood({3, 0, 0}, 1.0f, {0.5f, 0, 0}, 4.0f, 99.5, 20.0f, true);
    KRWorldObjectSurface surface;
    surface.setCharField(&field);
    surface.setViewer({0, 0, 0});
    surface.applyObjectChar(program);

    EXPECT_EQ(program.last("uCharCount"), std::vector<float>{16.0f}) << "17 live marks, 16 sent";
    const std::vector<float> spots = program.last("uCharSpot");
    ASSERT_EQ(spots.size(), 16u * 4u);
    EXPECT_EQ(std::vector<float>(spots.begin(), spots.begin() + 4), (std::vector<float>{0, 0, 0, 2})) << "nearest first";
    EXPECT_EQ(spots[15 * 4], 150.0f) << "the farthest mark is left out";
    EXPECT_EQ(program.last("uCharState").size(), 16u * 4u);
    EXPECT_EQ(program.last("uBloodCount"), std::vector<float>{1.0f});
    EXPECT_EQ(program.last("uBloodState"), (std::vector<float>{0.5f, 20.0f, 4.0f, 1.0f}));
    EXPECT_EQ(program.last("uBloodTint"), (std::vector<float>{0.5f, 0, 0, 1}));

    // The same clock value reuses the selection (a mark added since is not seen); a new one selects again.
    field.add({1, 0, 0}, 9.0f, 99.0, 30.0f, 0.0f, true);
    krtest::RecordingProgram other;
    surface.applyObjectChar(other);
    EXPECT_EQ(other.last("uCharSpot"), spots) << "every program gets the arrays";
    clock.set(100.5);
    surface.applyObjectChar(other);
    const std::vector<float> again = other.last("uCharSpot");
    ASSERT_EQ(again.size(), 16u * 4u);
    EXPECT_EQ(std::vector<float>(again.begin() + 4, again.begin() + 8), (std::vector<float>{1, 0, 0, 9}))
        << "the new mark, second nearest";

    KRWorldObjectSurface none;
    program.calls.clear();
    none.applyObjectChar(program);
    EXPECT_EQ(names(), (std::vector<std::string>{"uCharCount", "uBloodCount"})) << "no arrays without marks";
}

} // namespace
