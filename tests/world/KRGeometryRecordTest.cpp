// The model record: its GPU vertex layout, buffers and clones, program variants shared by name,
// and the per-frame uniforms with the shared block written once per program and stamp.
#include "ModelFixture.h"
#include "support/RecordingDevice.h"

#include "platform/Camera.h"
#include "player/core/Transform.h"
#include "rhi/ShaderProgram.h"

#include <cstddef>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using krtest::LegacyMesh;

class ModelGeometry : public testing::Test {
protected:
    void SetUp() override
    {
        KRGeometry::setShaderDevice(&device);
        KRGeometry::configure({});
    }
    void TearDown() override
    {
        KRGeometry::clearAllCaches();
        KRGeometry::setShaderDevice(nullptr);
        KRGeometry::s_low_quality_shaders = false;
        KRGeometry::s_ray_query_shaders = false;
        KRGeometry::s_ray_query_multisampled = true;
        KRGeometry::s_tessellation_requested = false;
        KRGeometry::s_tessellation_supported = -1;
        KRGeometry::configure({});
    }

    krtest::RecordingProgram& programOf(const KRGeometry& model) { return static_cast<krtest::RecordingProgram&>(*model.shader->program); }

    krtest::RecordingDevice device;
};

TEST(ModelVertex, Is72BytesWithTheFieldsAtTheirOffsets)
{
    EXPECT_EQ(sizeof(Vertex), 72u);
    EXPECT_EQ(offsetof(Vertex, position), 0u);
    EXPECT_EQ(offsetof(Vertex, uv), 12u);
    EXPECT_EQ(offsetof(Vertex, normal), 20u);
    EXPECT_EQ(offsetof(Vertex, faceValue), 32u);
    EXPECT_EQ(offsetof(Vertex, flags), 36u);
    EXPECT_EQ(offsetof(Vertex, owner), 40u);
    EXPECT_EQ(offsetof(Vertex, foliage), 44u);
    EXPECT_EQ(offsetof(Vertex, transparency), 56u);
    EXPECT_EQ(offsetof(Vertex, foliagePart), 60u);
    EXPECT_EQ(offsetof(Vertex, hidden), 68u);
}

TEST_F(ModelGeometry, LayoutNamesEveryAttributeLocationAndTheInstanceMatrixColumns)
{
    const auto model = LegacyMesh::strip(1).model();
    const KRRhiVertexLayout& layout = model->vertexLayout;
    ASSERT_EQ(layout.bufferCount, 2);
    EXPECT_EQ(layout.buffers[0].stride, 72);
    EXPECT_EQ(layout.buffers[0].step, KRRhiPerVertex);
    EXPECT_EQ(layout.buffers[1].stride, 64);
    EXPECT_EQ(layout.buffers[1].step, KRRhiPerInstance);
    using F = KRRhiVertexFormat;
    const struct {
        int location, buffer, offset;
        F format;
    } expected[] = {{0, 0, 0, F::Float3},  {1, 0, 12, F::Float2}, {2, 0, 20, F::Float3},  {3, 0, 32, F::Float},
                    {9, 0, 36, F::UInt},   {8, 0, 40, F::UInt},   {10, 0, 44, F::Float3}, {11, 0, 56, F::Float},
                    {12, 0, 0, F::Float3}, {13, 0, 60, F::Float2}, {4, 1, 0, F::Float4},  {5, 1, 16, F::Float4},
                    {6, 1, 32, F::Float4}, {7, 1, 48, F::Float4}};
    ASSERT_EQ(layout.attributeCount, 14);
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(layout.attributes[i].location, expected[i].location);
        EXPECT_EQ(layout.attributes[i].buffer, expected[i].buffer);
        EXPECT_EQ(layout.attributes[i].offset, expected[i].offset);
        EXPECT_EQ(layout.attributes[i].format, expected[i].format);
    }
    EXPECT_EQ(layout.attributes[14].format, F::Float4);
}

TEST(ModelGeometryWithoutDevice, RefusesToLoadWithTheSetUpMessage)
{
    KRGeometry::setShaderDevice(nullptr);
    for (const std::size_t faces : {std::size_t{0}, std::size_t{2}}) {
        LegacyMesh mesh = LegacyMesh::strip(1);
        mesh.faces.resize(faces);
        try {
            mesh.model();
            ADD_FAILURE() << "built without a device";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "KRGeometry::setShaderDevice was not called before a model loaded");
        }
    }
}

TEST_F(ModelGeometry, LoadsItsBuffersRestPositionsAndBounds)
{
    const auto model = LegacyMesh::strip(2).model();
    ASSERT_EQ(device.buffers.size(), 3u);
    EXPECT_EQ(device.buffers[0]->label, "Geometry vertices");
    EXPECT_EQ(device.buffers[0]->desc.size, 12u * 72u);
    EXPECT_EQ(device.buffers[0]->desc.usage, KRRhiBufferDynamic);
    EXPECT_EQ(device.buffers[1]->label, "Geometry indices");
    EXPECT_EQ(device.buffers[1]->desc.size, 12u * 4u);
    EXPECT_EQ(device.buffers[1]->desc.kind, KRRhiIndexData);
    EXPECT_EQ(device.buffers[2]->label, "Geometry instances");
    EXPECT_EQ(device.buffers[2]->desc.size, 0u);
    EXPECT_EQ(model->drawVertexBuffer, model->vertexBuffer.get());
    EXPECT_EQ(model->restPositions.size(), 12u);
    EXPECT_EQ(model->GetRestPoseBounds().second, glm::vec3(2.0f, 1.0f, 0.0f));
    EXPECT_EQ(model->GetAabbBounds(), model->GetRestPoseBounds());
    // Without a texture nothing is measured as transparent; out-of-range triangles read 0.
    EXPECT_EQ(model->faceTransparency, std::vector<float>(4, 0.0f));
    EXPECT_EQ(model->transparentFaceRatio, 0.0f);
    EXPECT_EQ(model->getFaceTransparencyByTriangleIndex(-1), 0.0f);
    EXPECT_EQ(model->getFaceTransparencyByTriangleIndex(4), 0.0f);

    LegacyMesh empty = LegacyMesh::strip(1);
    empty.faces.clear();
    const auto nothing = empty.model();
    EXPECT_EQ(device.buffers[3]->desc.size, 0u);
    EXPECT_TRUE(nothing->restPositions.empty());
}

TEST_F(ModelGeometry, ACloneDrawsTheSourcesBuffersAndKeepsItAlive)
{
    auto source = LegacyMesh::strip(1).model();
    KRRhiBuffer* sourceVertices = source->vertexBuffer.get();
    const auto clone = KRGeometry::cloneSharedBuffers(source);
    const std::weak_ptr<KRGeometry> watch = source;
    source.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(clone->drawVertexBuffer, sourceVertices);
    EXPECT_FALSE(clone->ownsVertexBuffer);
    EXPECT_EQ(clone->shader, watch.lock()->shader);
    EXPECT_EQ(device.buffers.back()->label, "Geometry instances");
    clone->setExternalPose(true);
    EXPECT_NE(clone->drawVertexBuffer, sourceVertices);
    EXPECT_TRUE(clone->restPositionBuffer);
}

TEST_F(ModelGeometry, ModelsOfOneNameShareOneProgramFromTheConfiguredFolder)
{
    KRGeometry::configure({"/game/runtime"});
    testing::internal::CaptureStdout();
    const LegacyMesh mesh = LegacyMesh::strip(1);
    const auto first = mesh.model("basic_shader");
    const auto second = mesh.model("basic_shader");
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(first->shader, second->shader);
    ASSERT_EQ(device.programs.size(), 1u);
    EXPECT_EQ(device.programs[0]->desc.vertex, "/game/runtime/shaders/basic_shader.vs");
    EXPECT_EQ(device.programs[0]->desc.fragment, "/game/runtime/shaders/basic_shader.fs");
    EXPECT_TRUE(device.programs[0]->desc.tessControl.empty());
    EXPECT_THAT(log, testing::HasSubstr("[KRGeometry] Cached shader: basic_shader\n"));
    EXPECT_EQ(programOf(*first).last("objectSurfaceMaps"), std::vector<float>{14.0f});
}

TEST_F(ModelGeometry, VariantKeysFollowQualityTessellationAndRayQuery)
{
    device.capabilities.tessellation = true;
    device.capabilities.maxTessLevel = 16;
    const struct {
        bool lowQuality, tessellation, rayQuery, multisampled;
        const char* name;
        const char* key;
        const char* defines;
    } cases[] = {
        {true, true, true, true, "dinosaur", "dinosaur_lq_tess", "#define LOW_QUALITY 1\n#define USE_TESSELLATION 1"},
        {false, true, false, true, "basic_shader", "basic_shader", ""},
        {false, false, true, false, "ui", "ui", ""},
        {false, false, true, false, "basic_shader", "basic_shader_rq", "#define USE_RAY_VISIBILITY 1"},
        {false, false, true, true, "ui", "ui_rq", "#define USE_RAY_QUERY 1"},
        {false, false, true, true, "basic_shader", "basic_shader_rq", "#define USE_RAY_QUERY 1"},
        {false, true, true, true, "dinosaur", "dinosaur_tess_rq", "#define USE_TESSELLATION 1\n#define USE_RAY_QUERY 1"},
    };
    testing::internal::CaptureStdout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        KRGeometry::clearShaderCache();
        KRGeometry::s_low_quality_shaders = c.lowQuality;
        KRGeometry::s_tessellation_requested = c.tessellation;
        KRGeometry::s_tessellation_supported = -1;
        KRGeometry::s_ray_query_shaders = c.rayQuery;
        KRGeometry::s_ray_query_multisampled = c.multisampled;
        const auto model = LegacyMesh::strip(1).model(c.name);
        ASSERT_TRUE(KRGeometry::GetCachedShader(c.key));
        EXPECT_EQ(programOf(*model).desc.defines, c.defines);
        EXPECT_EQ(model->usesTessellation, std::string(c.key).find("_tess") != std::string::npos);
        EXPECT_EQ(programOf(*model).desc.tessEval.empty(), !model->usesTessellation);
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_THAT(log, testing::HasSubstr("[KRGeometry] Creature tessellation enabled (max gen level 16)"));
}

TEST_F(ModelGeometry, IntelAndShallowTessellationFallBackToFlatMeshes)
{
    for (const auto& [vendor, level, note] : {std::tuple{"Intel Open Source", 64, "(max gen level 64, Intel GPU opt-out)"},
                                               std::tuple{"Mesa", 4, "(max gen level 4)"}}) {
        device.capabilities = {};
        device.capabilities.tessellation = true;
        device.capabilities.maxTessLevel = level;
        device.capabilities.vendor = vendor;
        KRGeometry::s_tessellation_requested = true;
        KRGeometry::s_tessellation_supported = -1;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(KRGeometry::isTessellationAvailable());
        EXPECT_THAT(testing::internal::GetCapturedStdout(),
                    testing::HasSubstr(std::string("Creature tessellation unavailable — falling back to flat meshes ") + note));
    }
}

TEST_F(ModelGeometry, RaySceneBindingsReachOnlyRayQueryPrograms)
{
    KRGeometry::s_ray_query_shaders = true;
    const auto rayQuery = LegacyMesh::strip(1).model("basic_shader");
    KRGeometry::s_ray_query_shaders = false;
    const auto plain = LegacyMesh::strip(1).model("basic_shader");
    KRGeometry::bindRayScene(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(programOf(*rayQuery).last("rayTracedShadows"), std::vector<float>{0.0f});
    EXPECT_EQ(programOf(*rayQuery).last("rayCreatures"), std::vector<float>{0.0f});
    EXPECT_EQ(programOf(*plain).count("rayTracedShadows"), 0);
}

TEST_F(ModelGeometry, WindComesFromTheConfiguredBlock)
{
    KRGeometrySettings settings;
    settings.windBlockPresent = true;
    settings.wind.enabled = true;
    settings.wind.directionAngle = 90.0f;
    KRGeometry::configure(settings);
    KRGeometry::loadWindConfig();
    EXPECT_TRUE(KRGeometry::s_wind_enabled);
    EXPECT_NEAR(KRGeometry::s_wind_direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(KRGeometry::s_wind_direction.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(KRGeometry::s_wind_strength, 0.3f);
    KRGeometry::s_wind_enabled = false;
}

class ModelUniforms : public ModelGeometry {
protected:
    Camera camera{glm::vec3(0.0f, 2.0f, -10.0f), 1.0f, 1.0f, 0.1f, 100.0f};
    Transform placement{glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f), glm::vec3(1.0f)};
};

TEST_F(ModelUniforms, TwoModelsOfOneProgramAndStampWriteTheSharedBlockOnce)
{
    const LegacyMesh mesh = LegacyMesh::strip(1);
    const auto first = mesh.model();
    const auto second = mesh.model();
    krtest::RecordingProgram& program = programOf(*first);
    first->Update(placement, camera, 0.0, -1.0); // empties the stamp
    program.calls.clear();
    first->Update(placement, camera, 0.0, 5.0);
    second->Update(placement, camera, 0.0, 5.0);
    EXPECT_EQ(program.count("MVP"), 1);
    EXPECT_EQ(program.count("numDynamicLights"), 1);
    EXPECT_EQ(program.count("visibilityMultiplier"), 2);
    EXPECT_EQ(program.count("windStrength"), 2);
    EXPECT_EQ(program.count("bodyBend"), 0);

    second->Update(placement, camera, 0.0, 6.0);
    EXPECT_EQ(program.count("MVP"), 2);
    program.calls.clear();
    first->Update(placement, camera, 0.0, -1.0);
    second->Update(placement, camera, 0.0, -1.0);
    EXPECT_EQ(program.count("MVP"), 2);
    EXPECT_EQ(program.count("bodyBend"), 2);
}

TEST_F(ModelUniforms, AnExternalPoseZeroesTheBentValuesAndWindOffWritesOnlyItsStrength)
{
    const auto model = LegacyMesh::strip(1).model();
    model->bodyBend = model->pitchBend = model->twistTorso = model->twistHead = 0.4f;
    model->pitchSign = 1.0f;
    model->torsoPitch = model->headPitch = 0.2f;
    model->spineHipY = 3.0f;
    krtest::RecordingProgram& program = programOf(*model);
    model->Update(placement, camera, 0.0, -1.0);
    EXPECT_EQ(program.last("bodyBend"), std::vector<float>{0.4f});
    EXPECT_EQ(program.last("pitchTorso"), std::vector<float>{-0.2f});
    model->setExternalPose(true);
    model->Update(placement, camera, 0.0, -1.0);
    for (const char* name : {"bodyBend", "pitchBend", "twistTorso", "twistHead", "pitchTorso", "pitchHead"}) {
        EXPECT_EQ(program.last(name), std::vector<float>{0.0f}) << name;
    }
    EXPECT_EQ(program.last("spineHipY"), std::vector<float>{3.0f});
    EXPECT_EQ(program.last("windStrength"), std::vector<float>{0.0f});
    EXPECT_EQ(program.count("windSpeed"), 0);
    EXPECT_EQ(program.count("uBoneSwayOn"), 0);
    EXPECT_EQ(program.count("distanceColor"), 0);
}

} // namespace
